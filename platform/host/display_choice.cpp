#include "platform/host/display_choice.h"

#include <cstddef>

#include "platform/host/quoted_text.h"
#include "platform/host/settings.h"

namespace platform {
namespace {

// "a", "a and b", "a, b and c"; each item put between quote and quote.
std::string Enumeration(std::span<const DisplayRow> table, std::string_view DisplayRow::*item,
                        std::string_view conjunction, std::string_view quote = {}) {
  std::string text;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) text += i + 1 == table.size() ? conjunction : ", ";
    text += quote;
    text += table[i].*item;
    text += quote;
  }
  return text;
}

}  // namespace

DisplayChoice ChooseDisplay(std::span<const DisplayRow> table, std::string_view name) {
  DisplayChoice choice;
  if (name.empty()) {
    for (const DisplayRow& row : table) {
      if (row.usable()) {
        choice.row = &row;
        return choice;
      }
    }
    choice.problem = "no display to show the pages in: " + Enumeration(table, &DisplayRow::missing, " and ");
    return choice;
  }
  for (const DisplayRow& row : table) {
    if (row.name != name) continue;
    if (row.usable()) {
      choice.row = &row;
    } else {
      choice.problem = "WELLO_DISPLAY=" + std::string(name) + ", but " + std::string(row.whyNot);
    }
    return choice;
  }
  choice.badSetting = true;
  choice.problem = "WELLO_DISPLAY is " + QuotedValue(name) + "; it can be " +
                   Enumeration(table, &DisplayRow::name, " or ", "\"") + ", or left unset to choose by itself";
  return choice;
}

}  // namespace platform
