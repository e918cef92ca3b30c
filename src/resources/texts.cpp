/*
 * Holds the interface texts in Chinese, English and Japanese and puts together the short phrases
 * that contain a number or a name. Phrases are built by asking textIn for the fixed words; textIn
 * finds the row in a hash made once from kRows and picks the column for the language. The lookups
 * take the language as an argument, while the current language lives in Translator, which none of
 * them reads. A missing text falls back to English and then to the key itself. compactHint keeps
 * its texts in code, outside the table.
 */
#include "resources/texts.h"

#include <QHash>

#include <array>

namespace kumopad {

namespace {

// clang-format off
// Grouped by where the texts are used. Chinese in traditional characters. Texts carry no
// placeholders: numbers and names are put beside them by the composing functions below.
constexpr TextRow kRows[] = {
    // {key, 中文, English, 日本語}
    // Main window, panels and live card
    {"search",           "搜尋熱鍵",               "Search hotkeys",        "ホットキーを検索"},
    {"connected",        "已連線",                 "Connected",             "接続済み"},
    {"hotkeys",          "熱鍵",                   "Hotkeys",               "ホットキー"},
    {"combos",           "組合",                   "Combos",                "コンボ"},
    {"liveStatus",       "即時狀態",               "Live status",           "ライブステータス"},
    {"btnsActive",       "個按鈕啟動中",           "buttons active",        "個がアクティブ"},
    {"resetAll",         "重置所有表情",           "Reset all expressions", "すべての表情をリセット"},
    {"resetSteps",       "全部重置",               "Reset all",             "すべてリセット"},
    {"tools",            "工具",                   "Tools",                 "ツール"},
    {"scanAll",          "全部掃描",               "Scan all",              "すべてスキャン"},
    {"scanStop",         "停止掃描",               "Stop scan",             "スキャンを停止"},
    {"scanShort",        "掃描",                   "Scan",                  "スキャン"},
    {"stopShort",        "停止",                   "Stop",                  "停止"},
    {"timerShort",       "定時",                   "Timer",                 "タイマー"},
    {"loopingShort",     "循環中",                 "Looping",               "ループ中"},
    {"stopLoop",         "停止循環",               "Stop loop",             "ループを停止"},
    {"stepUnit",         "步",                     "Steps",                 "ステップ"},
    {"secPinned",        "已置頂",                 "Pinned",                "ピン留め"},
    {"secCombos",        "動作",                   "Actions",               "アクション"},
    {"secHotkeys",       "熱鍵",                   "Hotkeys",               "ホットキー"},
    {"tabAll",           "全部",                   "All",                   "すべて"},
    {"add",              "新增",                   "Add",                   "追加"},
    {"addNeedsModel",    "請先載入模型",           "Load a model first",    "モデルを読み込んでください"},
    {"pinEmpty",         "在任一熱鍵上按右鍵 → 置頂", "Right-click any hotkey → pin to top",
                         "ホットキーを右クリック → ピン留め"},
    {"comboEmpty",       "還沒有組合，請從右上角新增。", "No combos yet. Add one from the top-right corner.",
                         "コンボはまだありません。右上から追加してください。"},
    {"instances",        "實例",                   "Instances",             "インスタンス"},
    {"reload",           "重新載入",               "Reload",                "再読み込み"},
    {"expand",           "展開視窗",               "Expand window",         "ウィンドウを展開"},
    {"instHint",         "請開啟 VTS 的 API 功能。連線後，熱鍵會自動同步。",
                         "Please enable the VTS API. Once connected, the hotkeys will sync automatically.",
                         "VTSのAPI機能を有効にしてください。接続後、ホットキーは自動的に同期されます。"},
    {"compact",          "精簡模式",               "Compact",               "コンパクト表示"},
    {"onTop",            "視窗置頂",               "Always on top",         "常に最前面に表示"},
    {"snapshot",         "快照",                   "Snapshot",              "スナップショット"},
    {"toggle",           "切換",                   "Toggle",                "切り替え"},
    {"snapshotCaptured", "已擷取目前啟用的表情",   "Currently active expressions captured",
                         "現在オンの表情を取り込みました"},
    {"avatarChange",     "更換",                   "Change",                "変更"},
    {"themeToggle",      "深色 / 淺色",            "Dark / Light",          "ダーク / ライト"},
    {"menuT",            "選單",                   "Menu",                  "メニュー"},
    {"winMin",           "最小化",                 "Minimize",              "最小化"},
    {"winMax",           "最大化",                 "Maximize",              "最大化"},
    {"winClose",         "關閉",                   "Close",                 "閉じる"},
    {"removeInst",       "移除",                   "Remove",                "削除"},
    {"bgOpacity",        "背景不透明度",           "Background opacity",    "背景の不透明度"},
    {"resetDone",        "已重置",                 "Reset complete",        "リセット完了"},
    {"resetDoneSub",     "所有按鍵恢復為未啟用狀態", "Reset all hotkeys to inactive",
                         "すべてのホットキーを未有効にリセット"},
    {"uncategorized",    "未分類",                 "Uncategorized",         "未分類"},
    // Names of controls that show only an icon, for screen readers
    {"viewGrid",         "網格",                   "Grid",                  "グリッド"},
    {"viewList",         "清單",                   "List",                  "リスト"},
    {"loopSettings",     "循環設定",               "Loop settings",         "ループ設定"},
    {"cannotSave",       "目前無法儲存變更",       "Changes can't be saved right now",
                         "現在、変更を保存できません"},

    // Instances card
    {"portPlaceholder",  "Port（預設 8001）",      "Port (default 8001)",   "ポート（デフォルト 8001）"},
    {"portLabel",        "Port",                   "Port",                  "ポート"},
    {"noModelLoaded",    "未讀取模型",             "No model loaded",       "モデル未読込"},
    {"hkEmpty",          "尚未連線到 VTS 或模型未載入", "Not connected to VTS, or no model loaded",
                         "VTS に未接続、またはモデルが未読込です"},
    {"hkNoMatch",        "尚未同步任何熱鍵",       "No hotkeys synced yet", "まだホットキーが同期されていません"},
    {"foundHere",        "在這台電腦上找到",       "Found on this computer", "このパソコンで見つかりました"},
    {"apiOn",            "API 已開啟",             "API on",                "API オン"},
    {"apiOffShort",      "API 已關閉",             "API off",               "API オフ"},
    {"apiOffHint",       "VTube Studio 設定中的 API 已關閉", "API is off in VTube Studio's settings",
                         "VTube Studio の設定で API がオフです"},

    // Connection status words
    {"stConnected",      "已連線",                 "Connected",             "接続済み"},
    {"stConnecting",     "連線中",                 "Connecting",            "接続中"},
    {"stAuth",           "授權中",                 "Authorizing",           "認証中"},
    {"stLost",           "已斷線",                 "Disconnected",          "切断"},
    {"stError",          "錯誤",                   "Error",                 "エラー"},
    {"stDenied",         "已拒絕授權",             "Access denied",         "アクセス拒否"},

    // Common dialog words
    {"cancel",           "取消",                   "Cancel",                "キャンセル"},
    {"close",            "關閉",                   "Close",                 "閉じる"},
    {"save",             "儲存",                   "Save",                  "保存"},
    {"apply",            "套用",                   "Apply",                 "適用"},
    {"delete",           "刪除",                   "Delete",                "削除"},
    {"deleteLabel",      "刪除",                   "Delete",                "削除"},
    {"rename",           "重新命名",               "Rename",                "名前を変更"},
    {"nameLabel",        "名稱",                   "Name",                  "名前"},

    // Icon editing
    {"editIcon",         "更換圖示",               "Change icon",           "アイコンを変更"},
    {"iconLabel",        "圖示",                   "Icon",                  "アイコン"},
    {"uploadPng",        "上傳 PNG",               "Upload PNG",            "PNG をアップロード"},
    {"uploadFailed",     "圖片載入失敗",           "Image failed to load",  "画像の読み込みに失敗しました"},

    // Confirmations
    {"deleteAskPre",     "確定要刪除「",           "Delete \"",             "「"},
    {"deleteAskPost",    "」嗎？",                 "\"?",                   "」を削除しますか？"},
    {"confirmDelete",    "確認刪除",               "Confirm delete",        "削除の確認"},
    {"cannotUndo",       "此動作無法復原",         "This cannot be undone", "この操作は元に戻せません"},
    {"resetWarn",        "這會關閉所有表情與組合。", "This will turn off all expressions and combos.",
                         "すべての表情とコンボがオフになります。"},
    {"clearAll",         "清除目前模型設定",       "Clear current model settings", "現在のモデル設定をクリア"},
    {"clearAllSub",      "僅影響目前模型",         "Only affects the current model", "現在のモデルのみに影響します"},
    {"clearAllNote",
     "只會將目前模型在本程式中的設定（包括分類、組合、置頂、鎖定、冷卻時間、條件、循環與自訂頭像）"
     "恢復為預設狀態。其他模型的設定、連線與主題偏好都會保留，VTube Studio 本身不受影響。",
     "Resets only the current model’s in-app settings, including categories, combos, pins, locks, "
     "cooldowns, conditions, schedules, and custom avatars, back to their default state. Settings "
     "for other models, connections, and theme preferences are preserved. VTube Studio itself is "
     "not affected.",
     "現在のモデルのアプリ内設定（カテゴリ、コンボ、ピン留め、ロック、クールダウン、条件、サイクル、"
     "カスタムアバター）のみを初期状態に戻します。他のモデルの設定、接続、テーマの設定はそのまま残り、"
     "VTube Studio 本体には影響しません。"},
    {"confirmClear",     "確認清除",               "Confirm clear",         "クリアの確認"},

    // Combo editor
    {"editCombo",        "編輯組合",               "Edit combo",            "コンボを編集"},
    {"comboSub",         "一鍵切換多個熱鍵",       "Switch multiple hotkeys with one click",
                         "ワンクリックで複数のホットキーを切り替え"},
    {"typeLabel",        "類型",                   "Type",                  "タイプ"},
    {"keysCount",        "按鍵",                   "Keys",                  "キー"},
    {"unassigned",       "未設定",                 "Not set",               "未設定"},
    {"saveCombo",        "儲存組合",               "Save combo",            "コンボを保存"},
    {"newComboName",     "新組合",                 "New Combo",             "新規コンボ"},
    {"comboHotkeysT",    "熱鍵組合",               "Hotkey combos",         "ホットキーコンボ"},
    {"comboHotkeys",     "熱鍵組合",               "Hotkey combo",          "ホットキーコンボ"},

    // Conditions, cooldown and auto-revert
    {"conditions",       "觸發條件",               "Conditions",            "発動条件"},
    {"conditionsSub",    "所有條件都符合時才會觸發", "Trigger only when all conditions are met",
                         "すべての条件を満たしたときだけ発動"},
    {"stateOn",          "狀態：開啟",             "State: ON",             "状態：ON"},
    {"stateOff",         "狀態：關閉",             "State: OFF",            "状態：OFF"},
    {"addCondition",     "新增條件",               "Add condition",         "条件を追加"},
    {"noRules",          "未設定規則時隨時都能觸發", "Always triggerable when no rules are set",
                         "ルールがなければいつでも発動できます"},
    {"secondsLabel",     "秒數（0 = 關閉）",       "Seconds (0 = off)",     "秒数（0 = オフ）"},
    {"resetRules",       "清除目前設定",           "Clear current setting", "現在の設定をクリア"},
    {"cooldownTitle",    "冷卻時間",               "Cooldown",              "クールダウン"},
    {"cooldownSub",      "X 秒內無法再次觸發",     "Cannot retrigger within X seconds",
                         "X 秒以内は再発動できません"},
    {"autoRevertTitle",  "自動還原",               "Auto-revert",           "自動解除"},
    {"autoRevertSub",    "X 秒後自動關閉",         "Auto OFF after X s",    "X 秒後に自動で OFF"},

    // Scan settings
    {"scanTitle",        "掃描設定",               "Scan settings",         "スキャン設定"},
    {"scanDlgSub",       "依序觸發每個熱鍵來測試模型", "Trigger each hotkey in sequence to test the model",
                         "ホットキーを順番に発動してモデルをテスト"},
    {"modeMode",         "模式",                   "Mode",                  "モード"},
    {"modeFull",         "熱鍵 + 模型",            "Hotkeys + Model",       "ホットキー + モデル"},
    {"modeFullSub",      "在頭部與眼睛自然擺動時測試熱鍵", "Test hotkeys while the head and eyes move naturally",
                         "頭と目を自然に動かしながらホットキーをテスト"},
    {"modeHk",           "僅熱鍵",                 "Hotkeys only",          "ホットキーのみ"},
    {"modeHkSub",        "只觸發熱鍵。",           "Trigger hotkeys only.", "ホットキーだけを発動します。"},
    {"modeModel",        "僅模型",                 "Model only",            "モデルのみ"},
    {"modeModelSub",     "不觸發熱鍵，只讓模型自動擺動", "Let the model move automatically without triggering hotkeys",
                         "ホットキーを発動せず、モデルだけを自動で動かします"},
    {"startScan",        "開始掃描",               "Start scan",            "スキャン開始"},
    {"scanHold",         "每個熱鍵停留時間（秒）", "Hold time per hotkey (s)", "ホットキーごとの保持時間（秒）"},
    {"scanInterval",     "觸發間隔（越小越快）",   "Trigger interval (lower = faster)",
                         "発動間隔（小さいほど速い）"},
    {"testOrder",        "測試順序",               "Test order",            "テスト順"},
    {"orderSeq",         "依序",                   "Sequential",            "順番"},
    {"orderMixed",       "隨機",                   "Random",                "ランダム"},
    {"switchSpeed",      "切換速度",               "Switch speed",          "切り替え速度"},
    {"speedFixed",       "固定",                   "Fixed",                 "固定"},
    {"speedRandom",      "隨機",                   "Random",                "ランダム"},
    {"scanCycle",        "循環掃描",               "Loop scan",             "ループスキャン"},
    {"idleMotion",       "待機動作",               "Idle motion",           "アイドルモーション"},
    {"autoMotionName",   "模型自動擺動",           "Auto model motion",     "モデル自動モーション"},
    {"speedLbl",         "速度",                   "Speed",                 "速度"},
    {"amplLbl",          "幅度",                   "Amplitude",             "振れ幅"},
    {"eyeBehavior",      "眼部動作",               "Eye Behavior",          "目の動き"},
    {"autoBlinkName",    "自動眨眼 + 微笑循環",    "Auto Blink + Smile Loop", "自動まばたき + 笑顔ループ"},
    {"blinkCount",       "眨眼次數",               "Blink count",           "まばたき回数"},
    {"blinkSpeed",       "眨眼速度（毫秒）",       "Blink speed (ms)",      "まばたき速度（ms）"},
    {"closeStay",        "閉眼停留（秒）",         "Eyes Closed Hold (s)",  "目を閉じる時間（秒）"},
    {"closeSmile",       "閉眼微笑（秒）",         "Closed-eye Smile (s)",  "目を閉じた笑顔（秒）"},
    {"staticStay",       "睜眼停留（秒）",         "Eyes Open Hold (s)",    "目を開ける時間（秒）"},
    {"staticSmile",      "睜眼微笑（秒）",         "Open-eye Smile (s)",    "目を開けた笑顔（秒）"},
    {"paramsToDrive",    "篩選參數",               "Filter Parameters",     "パラメーターの絞り込み"},
    {"filterByType",     "依 VTS 類型篩選",        "Filter by VTS type",    "VTS タイプで絞り込み"},
    {"filterByCat",      "依分類篩選",             "Filter by category",    "カテゴリで絞り込み"},
    {"allChecked",       "（全部勾選 = 不篩選）",  "(all checked = no filter)", "（すべてオン = 絞り込みなし）"},

    // Accent colours
    {"accentTitle",      "主題色",                 "Theme Color",           "テーマカラー"},
    {"accentSub",        "更改這個顏色，介面會跟著更新", "Change this color and the UI will update accordingly",
                         "この色を変えると UI もあわせて変わります"},
    {"customColor",      "自訂顏色",               "Custom color",          "カスタムカラー"},
    {"restoreDefault",   "恢復預設",               "Restore default",       "デフォルトに戻す"},
    {"savedCustoms",     "已儲存的自訂顏色",       "Saved custom colors",   "保存したカスタムカラー"},
    {"accentMenu",       "主題色",                 "Theme Color",           "テーマカラー"},
    {"swLavender",       "薰衣草紫",               "Lavender",              "ラベンダー"},
    {"swPink",           "粉紅",                   "Pink",                  "ピンク"},
    {"swLime",           "萊姆綠",                 "Lime",                  "ライム"},
    {"swYellow",         "檸檬黃",                 "Yellow",                "イエロー"},
    {"swSky",            "天空藍",                 "Sky",                   "スカイ"},
    {"swCoral",          "珊瑚橘",                 "Coral",                 "コーラル"},
    {"swMint",           "薄荷綠",                 "Mint",                  "ミント"},

    // Gear and context menus
    {"language",         "語言",                   "Language",              "言語"},
    {"showBindings",     "顯示鍵盤綁定",           "Show keyboard bindings", "キー割り当てを表示"},
    {"exportCfg",        "匯出設定",               "Export settings",       "設定をエクスポート"},
    {"importCfg",        "匯入設定",               "Import settings",       "設定をインポート"},
    {"exportFailed",     "匯出失敗，請再試一次",   "Export failed. Please try again.",
                         "エクスポートに失敗しました。もう一度お試しください"},
    {"importFailed",     "匯入失敗:檔案格式不正確", "Import failed: invalid file format",
                         "インポート失敗:ファイル形式が正しくありません"},
    {"importNotStored",  "匯入失敗:無法儲存設定，未匯入任何內容",
                         "Import failed: the settings could not be saved, nothing was imported",
                         "インポート失敗:設定を保存できませんでした。何もインポートされていません"},
    {"feedbackHelp",     "意見回饋與說明",         "Feedback & help",       "フィードバックとヘルプ"},
    {"unpin",            "取消置頂",               "Unpin",                 "ピン留めを外す"},
    {"pinTop",           "置頂",                   "Pin to top",            "ピン留め"},
    {"unlock",           "解鎖",                   "Unlock",                "ロック解除"},
    {"lock",             "鎖定",                   "Lock",                  "ロック"},
    {"editIconItem",     "更換圖示",               "Change icon",           "アイコンを変更"},
    {"editComboItem",    "編輯組合",               "Edit combo",            "コンボを編集"},
    {"cooldownItem",     "冷卻時間",               "Cooldown",              "クールダウン"},
    {"conditionsItem",   "觸發條件",               "Conditions",            "発動条件"},
    {"autoRevertItem",   "自動還原",               "Auto-revert",           "自動解除"},
    {"hotkeyMixed",      "部分視窗開啟，部分關閉", "On in some windows, off in others", "一部のウィンドウでオン、他はオフ"},

    // Tray menu
    {"trayShow",         "顯示主介面",             "Show window",           "ウィンドウを表示"},
    {"trayExpand",       "展開視窗",               "Expand window",         "ウィンドウを展開"},
    {"trayQuit",         "結束程式",               "Quit",                  "終了"},

    // Exclusive groups
    {"noGroupsYet",      "還沒有組合，請在下方新增。", "No combos yet. Add one below.",
                         "コンボはまだありません。下から追加してください。"},
    {"addGroup",         "新增組合",               "New combo",             "コンボを追加"},
    {"newGroupName",     "新組合",                 "New combo",             "新規コンボ"},
    {"groupName",        "組合名稱",               "Combo name",            "コンボ名"},
    {"saveGroup",        "儲存組合",               "Save combo",            "コンボを保存"},
    {"groupSub",         "將常用的熱鍵組合起來，依序觸發", "Combine frequently used hotkeys and trigger them in sequence",
                         "よく使うホットキーをまとめて順番に発動"},
    {"editGroup",        "編輯組合",               "Edit combo",            "コンボを編集"},
    {"membersN",         "熱鍵",                   "hotkeys",               "ホットキー"},

    // Schedules and the perma loop
    {"editSched",        "編輯循環",               "Edit cycle",            "サイクルを編集"},
    {"newSched",         "新增循環",               "New cycle",             "新規サイクル"},
    {"schedSub",         "依設定的間隔依序觸發熱鍵或組合", "Triggers hotkeys or combos in sequence at set intervals",
                         "設定した間隔でホットキーやコンボを順番に発動"},
    {"playCount",        "播放次數（1–999）",      "Play count (1–999)",    "再生回数（1–999）"},
    {"stepsN",           "步驟",                   "Steps",                 "ステップ"},
    {"stHotkey",         "熱鍵",                   "Hotkey",                "ホットキー"},
    {"stCombo",          "組合",                   "Combo",                 "コンボ"},
    {"stSchedule",       "循環",                   "Cycle",                 "サイクル"},
    {"stGap",            "間隔",                   "Gap",                   "待ち時間"},
    {"stSetOn",          "設為開啟",               "Set to ON",             "ON にする"},
    {"stSetOff",         "設為關閉",               "Set to OFF",            "OFF にする"},
    {"unitSec",          "秒",                     "Sec",                   "秒"},
    {"unitMin",          "分",                     "Min",                   "分"},
    {"unitHour",         "時",                     "Hr",                    "時間"},
    {"addStep",          "新增切換",               "Add toggle",            "切り替えを追加"},
    {"addGap",           "新增間隔",               "Add gap",               "待ち時間を追加"},
    {"saveSched",        "儲存循環",               "Save cycle",            "サイクルを保存"},
    {"schedTitle",       "循環",                   "Cycles",                "サイクル"},
    {"noSchedYet",       "還沒有循環",             "No cycles yet",         "サイクルはまだありません"},
    {"loopTag",          "循環",                   "loop",                  "ループ"},
    {"play",             "播放",                   "Play",                  "再生"},
    {"addSched",         "新增循環",               "Add cycle",             "サイクルを追加"},
    {"newSchedName",     "新循環",                 "New Cycle",             "新規サイクル"},
    {"delSched",         "刪除循環",               "Delete cycle",          "サイクルを削除"},
    {"newSchedule",      "熱鍵循環",               "Hotkey Cycle",          "ホットキーサイクル"},
    {"permaTitle",       "持續循環",               "Continuous loop",       "繰り返し"},
    {"permaSub",         "為這個模型設定一組持續循環的步驟", "Set a schedule that keeps looping for this model",
                         "このモデルでずっと繰り返すスケジュールを設定"},

    // VTube Studio hotkey types
    {"typeToggleExpression",      "切換表情",      "Toggle Expression",      "表情切り替え"},
    {"typeTriggerAnimation",      "觸發動畫",      "Trigger Animation",      "アニメーション再生"},
    {"typeTriggerHotkey",         "觸發熱鍵",      "Trigger Hotkey",         "ホットキー発動"},
    {"typeArtMeshColorPreset",    "變色預設",      "ArtMesh Color Preset",   "カラープリセット"},
    {"typeToggleItemScene",       "物件 / 貼紙",   "Item / Sticker",         "アイテム / ステッカー"},
    {"typeScreenColorOverlay",    "螢幕色彩疊加",  "Screen Color Overlay",   "画面カラーオーバーレイ"},
    {"typeLoadEffectPreset",      "特效預設",      "Effect Preset",          "エフェクトプリセット"},
    {"typeRemoveAllExpressions",  "移除所有表情",  "Remove All Expressions", "すべての表情をリセット"},
    {"typeChangeBackground",      "更換背景",      "Change Background",      "背景を変更"},
    {"typeMoveModel",             "移動模型",      "Move Model",             "モデルを移動"},
    {"typeChangeVTSModel",        "切換模型",      "Change Model",           "モデルを切り替え"},
    {"typeReloadMicrophone",      "重新載入麥克風", "Reload Microphone",     "マイクを再読み込み"},
    {"typeMoveItem",              "移動物件",      "Move Item",              "アイテムを移動"},
    {"typeAnimationEventTrigger", "動畫事件",      "Animation Event",        "アニメーションイベント"},
};

// VTube Studio hotkey types that have a label of their own.
constexpr const char *kHotkeyTypes[] = {
    "ToggleExpression",     "TriggerAnimation", "TriggerHotkey",        "ArtMeshColorPreset",
    "ToggleItemScene",      "ScreenColorOverlay", "LoadEffectPreset",   "RemoveAllExpressions",
    "ChangeBackground",     "MoveModel",        "ChangeVTSModel",       "ReloadMicrophone",
    "MoveItem",             "AnimationEventTrigger",
};
// clang-format on

using Texts = std::array<QString, 3>;

// Column of a language in the table; -1 for a language the table does not have.
int column(QStringView language) {
    // These numbers must match the order in which lookupTable stores the texts of a row: zh at 0,
    // en at 1, ja at 2. Changing one side alone would show the wrong language with no error. The
    // comparison is exact, so another spelling or letter case counts as an unknown language.
    if (language == kLanguageChinese)
        return 0;
    if (language == kLanguageEnglish)
        return 1;
    if (language == kLanguageJapanese)
        return 2;
    // Must be tested for before it is used as an index; textIn does so and then turns to the
    // English column.
    return -1;
}

// Maps each key to its three texts. The UTF-8 in kRows is converted to QString once, here, so a
// lookup costs a hash search and a shared copy rather than a walk over the rows and a new
// conversion.
const QHash<QString, Texts> &lookupTable() {
    // A function-local static is built on the first call, and its initialisation is thread-safe.
    // It is const, so later calls only read it and the returned reference stays good while the
    // program runs.
    static const QHash<QString, Texts> table = [] {
        QHash<QString, Texts> h;
        // Makes room for all rows up front, so the hash need not grow and rehash while it is
        // filled.
        h.reserve(std::size(kRows));
        // insert replaces the value of a key that is already there, so of two rows with the same
        // key the later one would win without a warning. Keys must therefore stay unique in kRows.
        for (const TextRow &row : kRows)
            h.insert(
                QString::fromUtf8(row.key),
                {QString::fromUtf8(row.zh), QString::fromUtf8(row.en), QString::fromUtf8(row.ja)});
        return h;
    }();
    return table;
}

} // namespace

// The order is English, Chinese, Japanese, which is not the order of column(). A position in this
// list must not be used as an index into a row: position 0 is English here, while column 0 holds
// Chinese.
QStringList languageNames() {
    return {kLanguageEnglish.toString(), kLanguageChinese.toString(), kLanguageJapanese.toString()};
}

// A view of the rows in source order, without building the hash. kRows has static storage, so the
// span does not dangle. An empty text can be seen here, while textIn would cover it with a
// fallback.
std::span<const TextRow> textTable() { return kRows; }

// Looks up one text, falling back in steps: the asked language, then English, then the key. The
// key search gives "Search hotkeys" in English, and the same for a language outside the table; a
// key such as noSuchKey comes back as noSuchKey. The result is empty only when the key itself is
// empty.
QString textIn(QStringView language, QStringView key) {
    const auto &table = lookupTable();
    // The hash is keyed by QString, so the view has to be turned into one for the search.
    const auto it = table.constFind(key.toString());
    // Returning the key makes a misspelled or missing entry show up on screen under its own name
    // rather than as a blank label.
    if (it == table.cend())
        return key.toString();
    const int col = column(language);
    // The order of the two tests matters: col is -1 for an unknown language, and indexing the
    // array with that would be out of bounds. An empty text in a known column also falls through
    // to English.
    if (col >= 0 && !(*it)[col].isEmpty())
        return (*it)[col];
    // Index 1 is the English column, as in column(). If English was asked for and its text is
    // empty, this test fails as well and the key is returned.
    if (!(*it)[1].isEmpty())
        return (*it)[1];
    return key.toString();
}

// Builds the table key by putting "type" in front: MoveModel becomes typeMoveModel. An empty
// result means the type has no label, and hotkeyTypeLabel relies on that. The match is
// case-sensitive, so movemodel gives an empty result, as does an empty type.
QString hotkeyTypeKey(QStringView type) {
    // The list is needed because the table also has typeLabel, an ordinary dialog word: a type
    // called Label would otherwise be shown as "Type". A new type needs both an entry in
    // kHotkeyTypes and a row with the prefixed key. Without the entry the raw type name is shown;
    // without the row the prefixed key is shown.
    for (const char *known : kHotkeyTypes) {
        if (type == QLatin1String(known))
            return QStringLiteral("type") + type.toString();
    }
    return {};
}

// MoveModel gives "Move Model" in English. A type that is not in the list, say FooBar, is shown as
// FooBar, so the user can still tell which type it is.
QString hotkeyTypeLabel(QStringView language, QStringView type) {
    const QString key = hotkeyTypeKey(type);
    // The empty key has to be caught before the lookup: textIn would return an empty string for
    // it, and the type name would be lost.
    return key.isEmpty() ? type.toString() : textIn(language, key);
}

// Finds the table key for a session status and returns its text. In English, awaitingAuth gives
// "Authorizing" and disconnected gives "Disconnected".
QString sessionStatusLabel(QStringView language, QStringView status) {
    // The pairs are written out because the keys cannot be derived from the status names:
    // awaitingAuth uses stAuth and disconnected uses stLost. The st prefix is also shared with
    // unrelated rows such as stGap, so adding it to a status could hit the wrong text.
    static constexpr struct {
        QStringView status;
        QStringView key;
    } kStatusKeys[] = {
        {u"connected", u"stConnected"}, {u"connecting", u"stConnecting"},
        {u"awaitingAuth", u"stAuth"},   {u"disconnected", u"stLost"},
        {u"error", u"stError"},         {u"denied", u"stDenied"},
    };
    for (const auto &entry : kStatusKeys) {
        if (status == entry.status)
            return textIn(language, entry.key);
    }
    // A status that is not listed is shown as it came in. A new status stays untranslated until it
    // has a pair above and its key has a row in kRows.
    return status.toString();
}

// Cuts at the first ordinary space. Only that character counts, so a tab or a full-width space
// does not end the word, and a text that starts with a space gives an empty string.
QString firstWord(QStringView text) {
    const qsizetype space = text.indexOf(u' ');
    // indexOf returns -1 when there is no space, and left() must not be given a negative length,
    // so such a text is returned whole. For "Wave hand" space is 4, and left(4) is "Wave".
    return (space < 0 ? text : text.left(space)).toString();
}

// The name sits between two table texts because the verb moves with the language: English opens
// with it, Japanese closes with it. For the name "Wave hand" the English result is: Delete "Wave"?
// The quotation marks belong to the deleteAskPre and deleteAskPost rows, so the two must be edited
// as a pair.
QString deleteQuestion(QStringView language, QStringView name) {
    return textIn(language, u"deleteAskPre") + firstWord(name) + textIn(language, u"deleteAskPost");
}

// Puts the number first: 3 with btnsActive gives "3 buttons active" in English. An unknown unit
// key is shown as it is after the number.
QString countWithUnit(QStringView language, qint64 count, QStringView unitKey) {
    // QString::number writes plain digits and ignores the locale, so 1200 stays 1200 without a
    // separator. The space is added here and must not be part of the unit text.
    return QString::number(count) + u' ' + textIn(language, unitKey);
}

// Puts the label first: keysCount with 4 gives "Keys (4)" in English. Zero gets no special case
// and is shown as (0).
QString labelWithCount(QStringView language, QStringView labelKey, qint64 count) {
    return textIn(language, labelKey) + QStringLiteral(" (") + QString::number(count) + u')';
}

// Joins a table text and a name with one space: rename with "Wave hand" gives "Rename Wave hand".
// Unlike deleteQuestion it keeps the full name. An empty name leaves the space at the end.
QString textWithName(QStringView language, QStringView key, QStringView name) {
    return textIn(language, key) + u' ' + name.toString();
}

// Port 8001 gives "Port 8001" in English and "ポート 8001" in Japanese; the number is not
// range-checked. The word is fixed at the time of the call, so a stored result does not follow a
// later language change.
QString newInstanceLabel(QStringView language, int port) {
    return textIn(language, u"portLabel") + u' ' + QString::number(port);
}

// These texts are not in kRows, so textTable does not list them and textIn cannot find them. A
// further language needs a branch here as well as a column in the table.
QString compactHint(QStringView language) {
    if (language == kLanguageEnglish)
        return QStringLiteral("Double-click to return to full view");
    if (language == kLanguageJapanese)
        return QStringLiteral("ダブルクリックで完全表示に戻る");
    // Reached for Chinese and also for a language that is not tested above, whereas textIn turns
    // to English for an unknown one.
    return QStringLiteral("雙擊返回完整介面");
}

// English applies until use() sets something else. No signal announces this starting value, so a
// listener has to read the current language once and then wait for changes.
Translator::Translator(QObject *parent)
    : QObject(parent), m_language(kLanguageEnglish.toString()) {}

// The translator shared by the process, made on the first call. It is a function-local static, so
// callers must not delete it. TextsObject::create gives this same object to its wrapper.
Translator &Translator::instance() {
    static Translator translator;
    return translator;
}

// Stores the value as given, without checking it against languageNames(). With an unknown language
// textIn then shows English.
void Translator::use(const QString &language) {
    // Setting the same language again sends no signal. That spares bindings a needless evaluation
    // and ends the loop if a listener sets the language it has just been told about.
    if (language == m_language)
        return;
    // Stored before the signal, because directly connected listeners run inside the emit.
    // TextsObject passes the signal on to QML, whose bindings then read the language back; with
    // the two steps swapped they would pick up the old one and stay on it.
    m_language = language;
    Q_EMIT languageChanged(m_language);
}

} // namespace kumopad
