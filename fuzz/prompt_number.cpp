// The number prompt's conversion over any text of up to 128 characters (what
// the prompt can give): its value lies in -32768..32767, a number outside that
// range is flagged and never wrapped, and it agrees with a plain model of the
// rule written independently of the core.

#include <charconv>

#include "analysis/RichScan.h"
#include "fuzz/FuzzSupport.h"
#include "workspace/FixedText.h"

namespace {

// The whole number a prompt text stands for, unbounded (beyond 16 bits only
// roughly); 0 when the text is no number.
long long referenceNumber(std::string text)
{
    for (std::size_t keep = 3; keep >= 1; --keep) {
        if (text.size() > keep && text[keep] == ' ') {
            text.resize(keep);
        }
    }
    std::string_view rest = text;
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const bool hex = !rest.empty() && rest.front() == '$';
    if (hex) {
        rest.remove_prefix(1);
    }
    const std::string_view digitSet = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (rest.empty() || rest.find_first_not_of(digitSet) != std::string_view::npos) {
        return 0;
    }
    rest.remove_prefix(std::min(rest.find_first_not_of('0'), rest.size() - 1));
    if (rest.size() > 8) {
        // Far beyond 16 bits: any such magnitude will do.
        return negative ? -(1LL << 40) : (1LL << 40);
    }
    long long magnitude = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, hex ? 16 : 10);
    return negative ? -magnitude : magnitude;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What the prompt hands over: at most 128 characters.
    const workspace::PromptText typed(fuzz::asText(data, size));
    const analysis::PromptNumber got = analysis::readPromptNumber(typed.view());
    const long long expected = referenceNumber(typed.str());

    FUZZ_REQUIRE(got.value >= -32768 && got.value <= 32767);
    const bool fits = expected >= -32768 && expected <= 32767;
    FUZZ_REQUIRE(got.inRange == fits);
    FUZZ_REQUIRE(got.value == (fits ? expected : 0));

    // Only a number from 1 to 32767 is taken as a scan limit.
    for (const auto limit : {analysis::ScanLimit::MinimumLength, analysis::ScanLimit::MinimumPercentage}) {
        const bool refused = !analysis::scanLimitProblem(limit, got).empty();
        FUZZ_REQUIRE(refused == (!fits || expected < 1));
    }
    return 0;
}
