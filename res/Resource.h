// Resource ids of the program: resources in res/Quorvel.rc, commands of its menus and
// toolbars. Plain #defines, shared by the resource script and the code.
#pragma once

// Resources
#define IDR_MAINFRAME 128           // menu, accelerators, icon, toolbar, title string
#define IDR_POPUP_TOOLBAR 131       // context menu of the toolbars
#define IDB_TOOLBAR_HOT 151
#define IDB_TOOLBAR_COLD 152
#define IDR_HISTORY 154             // drop-down menu of the Back button
#define IDR_VIEWS 155               // drop-down menu of the Views button
#define IDB_MENU_IMAGES 155         // small images of toolbar 128 for menus
#define IDR_TOOLBAR_EXTRA 322       // image collection of commands without a button
#define IDB_EXTRA_MENU_IMAGES 325
#define IDB_EXTRA_IMAGES 326
#define IDD_ABOUTBOX 100

// Strings
#define IDP_OLE_INIT_FAILED 100
#define IDS_TOOLBAR_STANDARD 101

// Controls of the About dialog
#define IDC_ABOUT_ICON 1000
#define IDC_ABOUT_TITLE 1001
#define IDC_ABOUT_TEXT 1002

// The job's progress and log windows (dialogs in res/ProgressDialogs.rc)
#define IDD_LOG 313
#define IDD_PROGRESS 314
#define IDC_SHOW_ERRORS_ONLY 1001
#define IDC_PROGRESS_BAR 1006
#define IDC_PROGRESS_PERCENT 1007
#define IDC_PROGRESS_STATUS 1008
#define IDC_LOG_LIST 1010
#define IDC_LOG_HEADER 1011
#define IDC_TERMINATE 1016

// Commands
#define ID_FIND_COMBO 103
#define ID_VIEW_CUSTOMIZE 32770
#define ID_VIEW_TOOLBARS 32771
#define ID_ZIP_FOLDER 32775
#define ID_UNZIP_FOLDER 32776
#define ID_ENCRYPT_FOLDER 32777
#define ID_DECRYPT_FOLDER 32778
#define ID_ENTER_PASSWORD 32779
#define ID_INTEGRITY_TEST 32780
#define ID_DECRYPT_FOLDER_TO 32787
#define ID_ALLOW_ROOT 32793
#define ID_ENCRYPT_SELECTED 32795
#define ID_DECRYPT_SELECTED 32796
#define ID_ALLOW_DOUBLECLICK 32798
#define ID_CLEAR_HISTORY 32799
#define ID_VIEW_PREVIEW 32800
#define ID_AUTOPREVIEW 32801
#define ID_SECURE_TEXT_VIEW 32802
#define ID_DECRYPT_SELECTED_TO 32810
#define ID_VERIFY_RECOVERY 32814
#define ID_REPAIR_FILES 32815
#define ID_SECURE_IMAGE_VIEW 32819
#define ID_VIEW_THUMBNAILS 32821
#define ID_VIEW_FOLDERS 32822
#define ID_FOLDER_UP 32823
#define ID_GOTO_BACK 32824
#define ID_GOTO_FORWARD 32825
#define ID_VIEWS 32828
#define ID_RESERVED 32829           // in no menu; the document enables it and does nothing
#define ID_REFRESH 32830
#define ID_SETTINGS 32832
#define ID_THUMB_SMALL 32833
#define ID_THUMB_LARGE 32834
#define ID_THUMB_XLARGE 32835
#define ID_THUMB_SIZE 32836
#define ID_MOVE_TO 32826            // in no menu or toolbar: a tooltip text only
#define ID_COPY_TO 32827
#define ID_HISTORY_FIRST 4096

// The file list (res/ShellList.rc): its own context-menu items (for a plain item, an
// encrypted item with a key, an encrypted item without one), its column headings and
// the commands it sends to the view.
#define IDR_LIST_PLAIN_MENU 317
#define IDR_LIST_DECRYPT_MENU 318
#define IDR_LIST_PASSWORD_MENU 319
#define IDS_LIST_NAME 17128
#define IDS_LIST_SIZE 17129
#define IDS_LIST_TYPE 17130
#define IDS_LIST_MODIFIED 17131
#define ID_OPEN_TEMP_DECRYPT 32788

// The streaming monitor (res/CleanUp.rc).
#define IDD_CLEANUP 333
#define IDC_CLEANUP_TEXT 1000

// Job dialogs (res/JobDialogs.rc). Control ids are per dialog, as the templates give them.
#define IDD_PASSWORD_UNLOCK 310
#define IDD_PASSWORD_LOCK 311
#define IDD_PASSWORD_SET 312
#define IDD_TEST_INTEGRITY 317
#define IDI_PADLOCK 318
#define IDD_SETTINGS 337
#define IDI_PASSWORD_MATCH 338
#define IDC_PASSWORD 1000               // the password entry of every job dialog
#define IDC_LOCK_RECURSIVE 1001
#define IDC_LOCK_REMEMBER 1002
#define IDC_LOCK_REPEAT 1003
#define IDC_LOCK_VERIFY 1004
#define IDC_LOCK_SECURE_DELETE 1005
#define IDC_LOCK_LOG_ERRORS 1006
#define IDC_LOCK_LOG_WARNINGS 1007
#define IDC_LOCK_RECOVERY 1008
#define IDC_LOCK_KEEP_DATES 1009
#define IDC_LOCK_FOLDER_NAMES 1010
#define IDC_LOCK_RANDOM_NAMES 1011
#define IDC_LOCK_CAPS_WARNING 1013
#define IDC_LOCK_MATCH_ICON 1014
#define IDC_LOCK_DEFAULTS 1020
#define IDC_LOCK_ADVANCED 1021
#define IDC_UNLOCK_RECURSIVE 1001
#define IDC_UNLOCK_REMEMBER 1002
#define IDC_UNLOCK_LOG_ERRORS 1004
#define IDC_UNLOCK_LOG_WARNINGS 1005
#define IDC_UNLOCK_DISABLE_CRC 1006
#define IDC_UNLOCK_KEEP_DATES 1007
#define IDC_SET_RESET 1015
#define IDC_SETTINGS_ALLOW_ROOT 1002
#define IDC_SETTINGS_DOUBLE_CLICK 1004
#define IDC_SETTINGS_PREVIEW 1005
#define IDC_SETTINGS_IMAGE_VIEWER 1006
#define IDC_SETTINGS_TEXT_EDITOR 1007
#define IDC_SETTINGS_ASYNC_VIDEO 1008

// The secure viewers' windows (res/ViewerDialogs.rc).
#define IDD_FULL_IMAGE_VIEW 334
// The thumbnail browser's images, of type "PNG" (drawn by res/tools/draw_browser_images.py).
#define IDR_BROWSER_SPINNER 334
#define IDR_BROWSER_FOLDER 335
#define IDR_BROWSER_PARENT 336

// The secure text editor (res/EditorWindow.rc): its dialog, menu and toolbar, the controls
// of its find row, its File commands, and the syntax schemes (resources of type
// "EDITOR_XML_SETTINGS", res/editor/).
#define IDD_EDITOR_WINDOW 328
#define IDR_EDITOR_MENU 129
#define IDR_EDITOR_TOOLBAR 331
#define IDC_EDITOR_FIND_TEXT 1000
#define IDC_EDITOR_FIND_BUTTON 1020
#define ID_EDITOR_SAVE 32773
#define ID_EDITOR_SAVE_DECRYPTED_AS 32774
#define ID_EDITOR_PRINT 32775
#define ID_EDITOR_EXIT 32778
#define IDR_SCHEME_HTML 182
#define IDR_SCHEME_CPP 183
#define IDR_SCHEME_BASIC 210
#define IDR_SCHEME_PASCAL 211
#define IDR_SCHEME_ASM 212
#define IDR_SCHEME_CSHARP 213
#define IDR_SCHEME_JAVASCRIPT 214
#define IDR_SCHEME_SQL 215
#define IDR_SCHEME_XML 217
