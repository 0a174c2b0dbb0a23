#pragma once

// The viewer's program: takes the file named first on the command line and
// shows it page by page, 80 x 23 wavy characters to a page, a key turning
// the page and Esc ending it. Without a readable file it shows the usage
// screen and ends with status 1.
void WelloProgram();
