// The dialog framework in one include, for the window code.
#pragma once

#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/message_map.h"
#include "platform/resources.h"
#include "platform/shell_execute.h"
#include "platform/wait_cursor.h"
#include "platform/win_app.h"
#include "platform/win_types.h"
#include "platform/wnd.h"
