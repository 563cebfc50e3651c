// animidx-cli: the window's copy for scripts, and two read-only reports.
#include <CLI/CLI.hpp>

#include <iostream>

#include "Commands.h"
#include "ProcessStart.h"

namespace {

constexpr const char* kUsage =
    "usage: animidx-cli copy FILE OLD NEW [OLD NEW]... [--dry-run]\n"
    "       animidx-cli info FILE ID...\n"
    "       animidx-cli free FILE [--band high|low|human]\n"
    "       animidx-cli --help | --version\n";

constexpr const char* kFooter = R"(IDs are hexadecimal without a prefix, from 0 to F9B5B.

Output of info, one line per ID, fields separated by tabs:
  ID in hex, ID in decimal, band (high, low or human), first record,
  byte offset, block length in bytes, and the status: free (first record
  empty and the block wholly inside the file), in-use, or beyond-end
  (the block does not lie wholly inside the file).

Output of free, one line per band, fields separated by tabs:
  band, number of free IDs, and the free IDs as comma-separated hex
  ranges (C9-CF,D2), or - when there are none.

Exit status: 0 done, 1 refused or failed (the message says why),
2 wrong arguments, 3 the file could not be opened, 4 copy did what it
was asked (the file was changed, or with --dry-run checked), but its log
could not be written to standard output. info and free whose output
cannot be written end with 1.
)";

}  // namespace

int main(int argc, char** argv) {
    namespace cli = animidx::cli;
    // Output to a standard stream that was closed is lost, not sent to /dev/null.
    if (animidx::PrepareProcess().output) std::cout.setstate(std::ios::badbit);
    CLI::App app{"Points a new animation ID at an existing ID's records in anim.idx.", "animidx-cli"};
    app.set_version_flag("--version", "animidx-cli " ANIMIDX_VERSION);
    app.footer(kFooter);
    app.allow_windows_style_options(false);  // a path such as /games/anim.idx is no option
    app.require_subcommand(1);

    std::string path, oldId, newId;
    std::vector<std::string> morePairs;
    bool dryRun = false;
    auto* copy = app.add_subcommand("copy", "Make NEW use OLD's index records, as the window's Process does.");
    copy->add_option("FILE", path, "the index file")->required();
    copy->add_option("OLD", oldId, "the ID whose records are copied")->required();
    copy->add_option("NEW", newId, "the free ID that receives them")->required();
    copy->add_option("MORE", morePairs,
                     "further OLD NEW pairs: all are checked before anything is written, and written together");
    copy->add_flag("--dry-run", dryRun, "check and read everything, write nothing");

    std::vector<std::string> ids;
    auto* info = app.add_subcommand("info", "Show where each ID's block lies and whether it is free.");
    info->add_option("FILE", path, "the index file")->required();
    info->add_option("ID", ids, "one or more IDs")->required();

    std::string bandName;
    std::vector<std::string> bandNames;
    for (const auto& [name, band] : cli::kBandNames) bandNames.emplace_back(name);
    auto* free = app.add_subcommand("free", "List the free IDs of each band.");
    free->add_option("FILE", path, "the index file")->required();
    free->add_option("--band", bandName, "only this band")->check(CLI::IsMember(bandNames));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help or --version
        std::cerr << "animidx-cli: " << e.what() << '\n' << kUsage;
        return cli::kUsage;
    }
    if (copy->parsed()) {
        if (morePairs.size() % 2 != 0) {
            std::cerr << "animidx-cli: copy takes IDs in pairs: OLD NEW [OLD NEW]...\n" << kUsage;
            return cli::kUsage;
        }
        std::vector<animidx::CopyPair> pairs{{oldId, newId}};
        for (std::size_t i = 0; i < morePairs.size(); i += 2) pairs.push_back({morePairs[i], morePairs[i + 1]});
        return cli::Copy(path, pairs, dryRun, std::cout, std::cerr);
    }
    if (info->parsed()) return cli::Info(path, ids, std::cout, std::cerr);
    return cli::Free(path, cli::BandNamed(bandName), std::cout, std::cerr);
}
