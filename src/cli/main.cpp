// animidx-cli: the window's copy for scripts, its way back, and two
// read-only reports. Plain getopt_long and stdio, so that it starts as fast
// as a C program does.
#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "ProcessStart.h"

namespace {

namespace cli = animidx::cli;

constexpr const char* kUsage =
    "usage: animidx-cli copy FILE OLD NEW [OLD NEW]... [--dry-run]\n"
    "       animidx-cli clear FILE ID... [--dry-run]\n"
    "       animidx-cli info FILE ID...\n"
    "       animidx-cli free FILE [--band high|low|human]\n"
    "       animidx-cli --help | --version\n";

constexpr const char* kFooter = R"(
IDs are hexadecimal without a prefix, from 0 to F9B5B.

Output of info, one line per ID, fields separated by tabs:
  ID in hex, ID in decimal, band (high, low or human), first record,
  byte offset, block length in bytes, and the status, which says what
  copy takes the ID for:
    free            first record empty and the block wholly inside the
                    file: NEW or OLD
    free-partial    first record empty, the block runs past the end of
                    the file: NEW only (the copy extends the file)
    in-use          first record not empty, the block wholly inside the
                    file: OLD only
    in-use-partial  first record not empty, the block runs past the end
                    of the file: neither
    beyond-end      the first record does not lie inside the file: neither

Output of free, one line per band, fields separated by tabs:
  band, number of free IDs (those copy takes for NEW), and the free IDs
  as comma-separated hex ranges (C9-CF,D2), or - when there are none.

A copy or a clear happens completely or leaves the file as it was. Only a
power cut may leave part of one written; each new ID is then either still
free or wholly copied.

Exit status: 0 done, 1 refused or failed, the file as it was (the message
says why), 2 wrong arguments, 3 the file could not be opened, 4 copy or
clear did what it was asked (the file was changed, or with --dry-run
checked), but its log could not be written to standard output, 5 a write
failed and so did putting the file back: its state is unknown (info shows
it). info and free whose output cannot be written end with 1.

)";

constexpr const char* kHelp =
    R"(Points a new animation ID at an existing ID's records in anim.idx.
Usage: animidx-cli [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit
  --version                   Display program version information and exit

Subcommands:
  copy                        Make NEW use OLD's index records, as the window's Process does.
  clear                       Make each ID free again, as it was before a copy.
  info                        Show where each ID's block lies and whether it is free.
  free                        List the free IDs of each band.
)";

// One subcommand: its words, what it takes and what it says of itself.
struct Command {
    std::string_view name;
    // The arguments it must have, in order; held in the program's image, so
    // that starting the program allocates nothing.
    std::array<std::string_view, 3> required;
    bool more;    // whether further arguments may follow them
    bool dryRun;  // whether it takes --dry-run
    bool band;    // whether it takes --band
    const char* help;
};

const Command kCommands[] = {
    {.name = "copy",
     .required = {"FILE", "OLD", "NEW"},
     .more = true,
     .dryRun = true,
     .band = false,
     .help = R"(Make NEW use OLD's index records, as the window's Process does.
Usage: animidx-cli copy [OPTIONS] FILE OLD NEW [MORE...]

Positionals:
  FILE TEXT REQUIRED          the index file
  OLD TEXT REQUIRED           the ID whose records are copied
  NEW TEXT REQUIRED           the free ID that receives them
  MORE TEXT ...               further OLD NEW pairs: all are checked before anything is written, and written together

Options:
  -h,--help                   Print this help message and exit
  --dry-run                   check and read everything, write nothing
)"},
    {.name = "clear",
     .required = {"FILE", "ID"},
     .more = true,
     .dryRun = true,
     .band = false,
     .help = R"(Make each ID free again, as it was before a copy.
Usage: animidx-cli clear [OPTIONS] FILE ID...

Positionals:
  FILE TEXT REQUIRED          the index file
  ID TEXT ... REQUIRED        one or more IDs: FF FF FF FF goes over the first four bytes of each one's first record, nothing else; an ID already free stays as it is

Options:
  -h,--help                   Print this help message and exit
  --dry-run                   check and read everything, write nothing
)"},
    {.name = "info",
     .required = {"FILE", "ID"},
     .more = true,
     .dryRun = false,
     .band = false,
     .help = R"(Show where each ID's block lies and whether it is free.
Usage: animidx-cli info [OPTIONS] FILE ID...

Positionals:
  FILE TEXT REQUIRED          the index file
  ID TEXT ... REQUIRED        one or more IDs

Options:
  -h,--help                   Print this help message and exit
)"},
    {.name = "free",
     .required = {"FILE"},
     .more = false,
     .dryRun = false,
     .band = true,
     .help = R"(List the free IDs of each band.
Usage: animidx-cli free [OPTIONS] FILE

Positionals:
  FILE TEXT REQUIRED          the index file

Options:
  -h,--help                   Print this help message and exit
  --band TEXT:{high,low,human}
                              only this band
)"},
};

// What the words after the subcommand said.
struct Arguments {
    std::vector<std::string> positional;
    bool dryRun = false;
    std::optional<animidx::AnimationBand> band;
};

// Writes the texts to standard output; status 1 when it could not.
int Say(std::initializer_list<const char*> texts) {
    for (const char* text : texts) std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? cli::kDone : cli::kRefused;
}

int Help(const char* text) { return Say({text, kFooter}); }

int Wrong(const std::string& message) {
    std::fputs(("animidx-cli: " + message + "\n").c_str(), stderr);
    std::fputs(kUsage, stderr);
    return cli::kUsage;
}

std::string NotExpected(const std::vector<std::string>& words) {
    std::string message =
        words.size() == 1 ? "The following argument was not expected:" : "The following arguments were not expected:";
    for (const std::string& word : words) message += " " + word;
    return message;
}

// Reads the options and arguments of `command` from argv[1] on; a text for
// what was wrong with them, if anything was. Sets `help` for -h or --help.
std::optional<std::string> Parse(const Command& command, int argc, char** argv, Arguments& arguments, bool& help) {
    enum { kDryRun = 1, kBand };
    std::vector<option> options{{"help", no_argument, nullptr, 'h'}};
    if (command.dryRun) options.push_back({"dry-run", no_argument, nullptr, kDryRun});
    if (command.band) options.push_back({"band", required_argument, nullptr, kBand});
    options.push_back({});
    opterr = 0;  // the messages are this program's own
    std::vector<std::string> unexpected;
    for (int c; (c = ::getopt_long(argc, argv, ":h", options.data(), nullptr)) != -1;) {
        switch (c) {
            case 'h': help = true; break;
            case kDryRun: arguments.dryRun = true; break;
            case kBand:
                arguments.band = cli::BandNamed(optarg);
                if (!arguments.band) return std::string("--band: ") + optarg + " not in {high,low,human}";
                break;
            case ':': return std::string(argv[optind - 1]) + ": 1 required TEXT:{high,low,human} missing";
            default: unexpected.emplace_back(argv[optind - 1]); break;
        }
    }
    if (help) return std::nullopt;
    if (!unexpected.empty()) return NotExpected(unexpected);
    arguments.positional.assign(argv + optind, argv + argc);
    const std::size_t given = arguments.positional.size();
    const auto required = static_cast<std::size_t>(
        std::count_if(command.required.begin(), command.required.end(), [](std::string_view r) { return !r.empty(); }));
    if (given < required) return std::string(command.required[given]) + " is required";
    if (!command.more && given > required)
        return NotExpected(
            {arguments.positional.begin() + static_cast<std::ptrdiff_t>(required), arguments.positional.end()});
    return std::nullopt;
}

int Run(const Command& command, const Arguments& arguments) {
    const std::vector<std::string>& words = arguments.positional;
    const std::string& path = words.front();
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command.name == "copy") {
        if (rest.size() % 2 != 0) return Wrong("copy takes IDs in pairs: OLD NEW [OLD NEW]...");
        std::vector<animidx::CopyPair> pairs;
        for (std::size_t i = 0; i < rest.size(); i += 2) pairs.push_back({rest[i], rest[i + 1]});
        return cli::Copy(path, pairs, arguments.dryRun, stdout, stderr);
    }
    if (command.name == "clear") return cli::Clear(path, rest, arguments.dryRun, stdout, stderr);
    if (command.name == "info") return cli::Info(path, rest, stdout, stderr);
    return cli::Free(path, arguments.band, stdout, stderr);
}

int Main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") return Help(kHelp);
    if (first == "--version") return Say({"animidx-cli " ANIMIDX_VERSION "\n"});
    for (const Command& command : kCommands) {
        if (command.name != first) continue;
        Arguments arguments;
        bool help = false;
        const std::optional<std::string> wrong = Parse(command, argc - 1, argv + 1, arguments, help);
        if (help) return Help(command.help);
        if (wrong) return Wrong(*wrong);
        return Run(command, arguments);
    }
    return Wrong("A subcommand is required");
}

}  // namespace

int main(int argc, char** argv) {
    // Output to a standard stream that was closed is lost, not sent to the
    // null device: a stream open for reading fails every write.
    if (animidx::PrepareProcess().output && !std::freopen(animidx::kNullDevice, "r", stdout)) return cli::kRefused;
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("animidx-cli: Error: not enough memory\n", stderr);
        return cli::kRefused;
    }
}
