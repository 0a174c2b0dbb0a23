#pragma once
// chafa's choice of symbol for each dot pattern in the usual style, found
// when the program was built: a picture in symbols then needs no chafa.

#include "platform/terminal/dot_symbols.h"

namespace platform {

extern const DotSymbols kUsualDotSymbols;

}  // namespace platform
