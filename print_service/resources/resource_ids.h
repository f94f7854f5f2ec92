// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDI_TRAY_ICON 107
#define IDR_TRAY_MENU 109
#define IDM_EXIT 105
#define IDM_OPEN_LOG_FOLDER 120

// The tray's texts: the tip before the server's state is known, once it
// serves, while the port is taken, and the balloon that says so once.
#define IDS_TRAY_TIP 201
#define IDS_TIP_SERVING 202
#define IDS_TIP_PORT_TAKEN 203
#define IDS_BALLOON_PORT_TAKEN 204
