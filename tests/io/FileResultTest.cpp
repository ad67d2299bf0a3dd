/*
 * Checks the exact texts users see for file errors, built from fixed errno values and paths, so no
 * file is touched. Errors made by the FileError factories go through fileMessage, the shortcut
 * functions are compared with texts of the same layout, and FileResult has to hand out that same
 * text through error().
 */
#include "io/FileResult.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace {

using io::FileAction;
using io::FileError;

// Every shape of file error gives the one text the user is shown, whichever
// layer made it.
TEST(FileError, EachCauseGivesItsMessage)
{
    // An errno of 0 names no cause, and its row expects the text of EIO, "Input/output error". The
    // extra argument of system() in the ENOSPC row comes out in brackets after the reason.
    const struct {
        FileError error;
        std::string message;
    } rows[] = {
        {FileError::system(FileAction::read, "/d/g.txt", ENOENT), "Cannot read /d/g.txt: No such file or directory"},
        {FileError::system(FileAction::write, "/d/out.txt", ENOSPC, "the directory /d is full"),
         "Cannot write /d/out.txt: No space left on device (the directory /d is full)"},
        {FileError::system(FileAction::changeTo, "/d/x", EACCES), "Cannot change to /d/x: Permission denied"},
        {FileError::system(FileAction::read, "/d/g.txt", 0), "Cannot read /d/g.txt: Input/output error"},
        {FileError::refused(FileAction::read, "/d/p", "Is a FIFO, not a regular file"),
         "Cannot read /d/p: Is a FIFO, not a regular file"},
        {FileError::damaged("g.gz", "unexpected end of the compressed data"),
         "g.gz is damaged: unexpected end of the compressed data"},
        {FileError::stopped("/d/big.gb"), "Reading /d/big.gb was stopped."},
        {FileError::missing("/d/none.txt", false), "Cannot find file (/d/none.txt)."},
        {FileError::missing("/d/none", true), "Cannot find directory (/d/none)."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(io::fileMessage(row.error), row.message);
    }
    EXPECT_EQ(io::cannotReadMessage("/d/g.txt", EISDIR), "Cannot read /d/g.txt: Is a directory");
    EXPECT_EQ(io::cannotWriteMessage("/d/g.txt", EROFS), "Cannot write /d/g.txt: Read-only file system");
    EXPECT_EQ(io::cannotMessage("write", "/d/p", "Is a socket, not a regular file"),
              "Cannot write /d/p: Is a socket, not a regular file");
}

TEST(FileResult, FailureCarriesTheMessageOfItsError)
{
    const auto failed = io::FileResult<int>::failure(FileError::system(FileAction::read, "/d/g.txt", EACCES));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Cannot read /d/g.txt: Permission denied");
    const io::FileResult<int> fine(7);
    EXPECT_TRUE(fine.ok());
    EXPECT_EQ(fine.value(), 7);
    // A result that holds a value still answers error(), with an empty text, so asking for it
    // needs no check of ok() first.
    EXPECT_EQ(fine.error(), "");
}

} // namespace
