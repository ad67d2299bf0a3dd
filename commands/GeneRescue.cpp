/*
 * Writes each unsaved gene slot to a file of its own, finds such files again and tells the user
 * where they lie. Writing and finding both go through rescueDirectories(), so they look in the
 * same places in the same order, and both use the same prefix and suffix, so a name built by
 * freeRescueName() is one that isRescueName() accepts. The slots come from the global workspace,
 * not from a Context. Nothing here deletes a rescue file or loads one back.
 */
#include "commands/GeneRescue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "genefiles/GeneFileFormat.h"
#include "io/AtomicFile.h"
#include "tui/MessageBox.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {

namespace fs = std::filesystem;
using workspace::GeneKind;

constexpr std::string_view rescuePrefix = "helixbench-rescued-";
constexpr std::string_view rescueSuffix = ".save";
constexpr int mostRescuesOfOneSlot = 1000;

std::string_view slotWord(GeneKind kind)
{
    switch (kind) {
    case GeneKind::Fasta: return "fasta";
    case GeneKind::RawData: return "raw-data";
    case GeneKind::GenBank: return "genbank";
    }
    return "gene";
}

// lstat() does not follow links, so a link that points nowhere still counts as taken. When lstat()
// fails for another reason the name counts as free, and it is left to the write to fail there.
bool nameTaken(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The first free rescue name of the slot in `directory`; empty when all are taken.
fs::path freeRescueName(const fs::path& directory, GeneKind kind)
{
    const std::string stem = std::string(rescuePrefix) + std::string(slotWord(kind));
    for (int n = 1; n <= mostRescuesOfOneSlot; ++n) {
        const fs::path candidate =
            directory / (stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + std::string(rescueSuffix));
        if (!nameTaken(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::vector<fs::path> rescueDirectories()
{
    std::vector<fs::path> directories;
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (!error) {
        directories.push_back(current);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        const fs::path homePath = fs::path(home);
        // equivalent() compares the directories themselves, not their spelling, so a current
        // directory that is $HOME is listed once and its files are not reported twice. On an error
        // it returns false and $HOME is added.
        if (directories.empty() || !fs::equivalent(directories.front(), homePath, error)) {
            directories.push_back(homePath);
        }
    }
    return directories;
}

bool isRescueName(std::string_view name)
{
    return name.starts_with(rescuePrefix) && name.ends_with(rescueSuffix);
}

} // namespace

GeneRescue rescueUnsavedGenes()
{
    GeneRescue rescue;
    const std::vector<fs::path> directories = rescueDirectories();
    for (const GeneKind kind : workspace::unsavedSlots()) {
        std::string failure = "The " + std::string(workspace::geneKindName(kind)) + " gene could not be rescued";
        bool done = false;
        for (const fs::path& directory : directories) {
            const fs::path target = freeRescueName(directory, kind);
            if (target.empty()) {
                continue;
            }
            const io::WriteResult result = io::writeFileAtomically(
                target.string(),
                [&](std::ostream& out) {
                    genefiles::writeGeneFile(kind, workspace::geneWorkspace, out);
                    return true;
                },
                io::OnStopSignal::WriteOn);
            if (result.written()) {
                rescue.written.push_back(target.string());
                done = true;
                break;
            }
            // The reasons pile up over the directories and are used only when none of them took
            // the file.
            failure += ": " + result.error;
        }
        if (!done) {
            rescue.failures.push_back(failure);
        }
    }
    return rescue;
}

std::vector<std::string> rescuedGeneFiles()
{
    std::vector<std::string> found;
    for (const fs::path& directory : rescueDirectories()) {
        std::error_code error;
        std::vector<std::string> here;
        // The error_code overloads keep an unreadable directory from throwing: the loop ends and
        // the names found so far stay.
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            if (isRescueName(it->path().filename().string())) {
                here.push_back(it->path().string());
            }
        }
        // Directory order is unspecified, so the names are sorted as text within each directory:
        // '-' comes before '.', which puts "fasta-2.save" ahead of "fasta.save".
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

void tellOfRescuedGenes(tui::Program& program)
{
    const std::vector<std::string> files = rescuedGeneFiles();
    if (files.empty()) {
        return;
    }
    std::string text = files.size() == 1 ? "A gene not saved when Helixbench was stopped was rescued to "
                                         : "Genes not saved when Helixbench was stopped were rescued to ";
    // Two files read as "a and b", three as "a, b and c".
    for (std::size_t i = 0; i < files.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i];
    }
    text += files.size() == 1 ? ". Load a Gene reads it back; remove the file once the gene is saved."
                              : ". Load a Gene reads them back; remove the files once the genes are saved.";
    tui::messageBox(program, text, tui::MessageKind::Information);
}

} // namespace commands
