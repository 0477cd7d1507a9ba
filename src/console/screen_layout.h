// Where the parts of a page stand on the screen, and the cell the hidden cursor is parked in.
#pragma once

#include "platform/video_memory.h"

namespace tutor {

constexpr int HEADER_ROW = 0;        // topic title, page title and page number
constexpr int FIRST_TEXT_ROW = 2;    // a page's text begins here (row 1 stays blank)
constexpr int LAST_REGION_ROW = 21;  // the last text row of S2 and S3 pages: their region
constexpr int LAST_S1_ROW = 22;      // the last text row of an S1 page
constexpr int STATUS_ROW = 23;       // the status line of S2 and S3 pages; the print prompts
constexpr int COMMAND_ROW = 24;      // the command line

constexpr int S1_TEXT_ROWS = LAST_S1_ROW - FIRST_TEXT_ROW + 1;
constexpr int REGION_ROWS = LAST_REGION_ROW - FIRST_TEXT_ROW + 1;

// hide_cursor leaves the cursor on the screen's last cell.
constexpr int HIDDEN_CURSOR_ROW = SCREEN_ROWS - 1;
constexpr int HIDDEN_CURSOR_COL = SCREEN_COLS - 1;

}  // namespace tutor
