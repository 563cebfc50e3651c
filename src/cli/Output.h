// What every command says and how it ends: its messages, the words they
// quote, and the status once its output is out.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "Endings.h"
#include "Outcome.h"

namespace animidx::cli {

// The program's name, as its messages begin with it.
inline constexpr std::string_view kProgram = "animidx-cli";
inline constexpr std::string_view kNoMemory = "Error: not enough memory";

// Writes "animidx-cli: ", the message and a line end to `err`.
void Complain(std::FILE* err, std::string_view message);

// A usage error on standard error: the message, then where to read more.
// Returns the status it ends the program with.
int Wrong(std::string_view message);

// A word as a message shows it, between quotes, escaped as the log escapes
// text (a CR from a spreadsheet as \r), so that no word can move the cursor
// or hide the message.
std::string Quoted(std::string_view word);

// Quoted, cut once it shows kShownCharacters characters (an escape counts as
// what it shows) and followed by "..." when it is longer: for a word that may
// be of any length, as a list's line.
inline constexpr std::size_t kShownCharacters = 40;
std::string QuotedCut(std::string_view word);

// The message for an ID text that is not one: the window's text, then the
// word (cut) and the IDs there are. The same for every command and every
// source.
std::string InvalidIdMessage(std::string_view windowText, std::string_view word);

// Why no regular file is at `path`, in the system's words: it is missing,
// or the system's own error, or it is not a regular file.
std::error_code NoFileCause(const std::string& path);

// How a command ended, from what became of the file and why.
Ending EndingOf(const Outcome& outcome);

// What a command that did its work ends with when its output was lost, for
// example to a closed pipe or a full disk: `lostStatus`, once it said so. A
// command that failed keeps its own status.
int CheckedOutput(int status, std::FILE* out, std::FILE* err, int lostStatus);

}  // namespace animidx::cli
