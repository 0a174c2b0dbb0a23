#pragma once
// The table of displays this build of wello can show its pages in, in the
// order of the automatic choice, and where it takes the file from. The
// build links one table: the native programs' (the window, the terminal)
// or the web page's.

#include <memory>
#include <span>
#include <string>

#include "platform/host/display_choice.h"
#include "platform/text_file.h"

std::span<const platform::DisplayRow> Displays();

// Opens the file to view: a file of this machine, or in a web page the file
// the page was given.
std::unique_ptr<platform::ByteSource> OpenViewedFile(const std::string& name, int& dosError);
