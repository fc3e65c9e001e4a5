// Texts of the plug-in's shell: its menu item, its information record and the split
// command's boxes. Shift-JIS bytes, the Japanese beside them. The splitter's own texts and
// the box titles are in digest/message_texts.h.
#pragma once

// ばらす ("split up")
inline constexpr char kSplitMenuLabel[] = "\x82\xce\x82\xe7\x82\xb7";

// ダイジェストなメールをばらす / ・eGroups/Yahoo!Groups / ・Palmware-ML(So-net)
inline constexpr char kPluginDescription[] =
    "\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82\xc8\x83\x81\x81\x5b\x83\x8b\x82\xf0"
    "\x82\xce\x82\xe7\x82\xb7"
    "\r\n"
    "\x81\x45"
    "eGroups/Yahoo!Groups"
    "\r\n"
    "\x81\x45"
    "Palmware-ML(So-net)";
static_assert(sizeof kPluginDescription - 1 == 75);

// メッセージを1つだけ指定してください ("select exactly one message")
inline constexpr char kSelectOneMessageText[] =
    "\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xf0"
    "1"
    "\x82\xc2\x82\xbe\x82\xaf\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";

inline constexpr char kMessagePathFailedText[] = "GetNextMessage NG";
inline constexpr char kMessageTextFailedText[] = "GetMessage NG";

// The host refused to store one message.
inline constexpr char kStoreRefusedText[] = "NG";

// 設定ファイルに誤りがあるため、ばらしませんでした ("the settings file has an error, so
// nothing was split"); the file, the line and the fault follow it.
inline constexpr char kSettingsFaultText[] =
    "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0"
    "\x82\xe9\x82\xbd\x82\xdf\x81\x41\x82\xce\x82\xe7\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x82\xc5"
    "\x82\xb5\x82\xbd";
