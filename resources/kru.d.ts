// Type declarations for window.kru, the Kestrune client library that the
// runtime adds to every page of a packaged application.
//
// Every function works the same in a packed application and under `kestrune run`
// (with or without --url). Every function returns a promise. It resolves with the runtime's result
// when the call succeeds and rejects with the result (usually a message
// string) when it fails. Functions documented as "never settles" get no
// answer at all: do not await them.

declare namespace Kru {
  /** A value that the runtime reads as text: strings, numbers and booleans. */
  type TextArg = string | number | boolean;
  /** A value that the runtime reads as a boolean: true/false, "true"/"false" (any case), or a number (0 is false). */
  type BooleanArg = boolean | string | number;

  type WindowBorder = "none" | "single" | "sizeable" | "dialog" | "toolwindow" | "sizetoolwindow";
  type WindowState = "normal" | "minimized" | "maximized";
  type WindowStyle = "ontop" | "normal";

  interface WindowBounds {
    top: number;
    left: number;
    width: number;
    height: number;
  }

  /**
   * One item of a menu description. `setItems` takes the JSON text of an array of these;
   * an element that is not such an object fails the call with "Wrong menu item JSON".
   */
  interface MenuItem {
    /** Reported back by the click event as decimal text; the 32-bit integer value of the
     * text, 0 when it is none. */
    id: TextArg;
    /** "&" marks the access key, "&&" is an ampersand; "-" draws a separator. */
    caption: string;
    /** true/false in any letter case, or a number (0 is false). Default true. */
    enabled?: BooleanArg;
    /** An archive entry of exactly this name ("app/img/open.png"), else a file beside the
     * executable, else this path; PNG, JPEG, SVG, ICO, ... drawn at 16 by 16. */
    image?: string;
    /** A submenu (a real array); an item with items, even empty, is not clickable. */
    items?: MenuItem[];
    /**
     * Main menu: a key that clicks this item (raising onMainMenuItemClick with its id) while the
     * window has the focus, the page included, shown beside the caption: modifiers Ctrl, Shift,
     * Alt and one key joined by "+", in any letter case: "Ctrl+S", "Ctrl+Shift+N", "Alt+F4",
     * "F5". Keys: A-Z, 0-9, F1-F24, Enter, Escape, Space, Tab, Backspace, Delete, Insert, Home,
     * End, PageUp, PageDown, Up, Down, Left, Right, Plus, Minus, Comma, Period, Slash. Without
     * Ctrl or Alt only F1-F24 are taken, so that typing in the page keeps its keys. The key goes
     * to the menu before the page sees it. A disabled item does not answer; when two items
     * have the same shortcut, the first in the menu has it. Anything else rejects setItems with
     * "Wrong menu shortcut ..." and leaves the menu empty. The tray menu reads but ignores it.
     */
    shortcut?: string;
  }

  interface MenuItemUpdate {
    id: TextArg;
    caption?: string;
    enabled?: BooleanArg;
    image?: string;
  }

  interface System {
    /**
     * Ends the user's session without asking (systemd-logind TerminateSession of the current
     * session). Rejects with the error's text when logind is missing or refuses.
     */
    logoff(): Promise<true>;
    /** Restarts the computer without asking (logind Reboot). Rejects as logoff. */
    reboot(): Promise<true>;
    /** Turns the computer off without asking (logind PowerOff). Rejects as logoff. */
    shutdown(): Promise<true>;
    /**
     * The hardware addresses of the network interfaces, e.g. "E,00:1A:2B:3C:4D:5E": E Ethernet,
     * W wireless, U other; interfaces with an all-zero address are left out.
     */
    macAddresses(): Promise<string[]>;
    /**
     * Shows a desktop notification at once; a click on it calls kru.events.onNotificationClick
     * with `name`. Resolves false when no notification service runs.
     */
    notification(args: { name?: TextArg; title?: TextArg; body?: TextArg }): Promise<boolean>;
  }

  interface Menu {
    /** Sets the menu; `items` is the JSON text of a MenuItem array. A non-empty array over a
     * menu that has items keeps the old menu: set "[]" first to replace it. */
    setItems(args: { items: string }): Promise<true>;
    updateItem(args: MenuItemUpdate): Promise<true>;
  }

  interface TrayMenu extends Menu {
    /** Shows the application's icon in the notification area; while it shows,
     * window.setState "minimized" hides the window. */
    showIcon(): Promise<true>;
    hideIcon(): Promise<true>;
  }

  /**
   * String values under keys of the user's registry, shared by every application of the user
   * (on Linux one store file, $XDG_DATA_HOME/kestrune/registry.db). `key` is a path of names
   * separated by backslashes ("Software\\Vendor\\App" as a string literal; a leading backslash
   * changes nothing); key and value names compare without regard to case. An empty `key`
   * rejects with "Missing registry key.", an empty `name` with "Missing value name.". A store
   * that cannot be used rejects with a text saying why; a damaged store file is moved aside and
   * the next call starts a new store.
   */
  interface Registry {
    /**
     * Writes a string value (without `value`: the empty string), replacing one of the same name
     * and making the key and its missing parents. False when `key` names no possible key (two
     * backslashes in a row). Rejects when `value` is larger than 16 MiB.
     */
    writeValue(args: { key: TextArg; name: TextArg; value?: TextArg }): Promise<boolean>;
    /**
     * The value's text (expandable strings as written); "" when the key or the value is missing.
     * Rejects for a value larger than 16 MiB.
     */
    readValue(args: { key: TextArg; name: TextArg }): Promise<string>;
    /** False also when the key does not exist. */
    valueExist(args: { key: TextArg; name: TextArg }): Promise<boolean>;
    /** True when the value was there and is deleted. */
    deleteValue(args: { key: TextArg; name: TextArg }): Promise<boolean>;
    keyExist(args: { key: TextArg }): Promise<boolean>;
    /** Deletes the key with all its subkeys and values; false when it did not exist. */
    deleteKey(args: { key: TextArg }): Promise<boolean>;
  }

  interface Dialogs {
    /**
     * The system's open dialog, modal to the window. `fileTypes` lists "Name|mask" items
     * separated by ";" (for example "Text files|*.txt;All files|*.*"); masks match without
     * regard to case. Resolves with the chosen file's full path, or "" when cancelled.
     */
    openFile(args: { fileName?: TextArg; title?: TextArg; fileTypes?: TextArg }): Promise<string>;
    /** Like openFile; with `overwritePrompt` the dialog asks before an existing file is replaced. */
    saveFile(args: {
      fileName?: TextArg;
      title?: TextArg;
      fileTypes?: TextArg;
      overwritePrompt?: BooleanArg;
    }): Promise<string>;
    /** An existing folder, with a trailing "/", or "" when cancelled. */
    selFolder(args: { title?: TextArg }): Promise<string>;
    /**
     * A native message box modal to the window, in the active style, with one OK button;
     * titled `title`, else the application's name (App/Name). `kind` is "info" (default),
     * "warning" or "error" in any letter case; any other rejects with
     * `Unknown kind "<kind>": use info, warning or error`. Resolves true when it is closed.
     */
    message(args: { text: TextArg; title?: TextArg; kind?: "info" | "warning" | "error" }): Promise<true>;
    /**
     * A native box asking with OK and Cancel, titled as `message`. Resolves true for OK (also
     * Return) and false for Cancel, Escape or closing the box.
     */
    confirm(args: { text: TextArg; title?: TextArg }): Promise<boolean>;
  }

  /**
   * File paths: a path that begins with "/" is used as it is; any other path (with "/" or "\\"
   * between its parts) is taken from the folder of the executable.
   */
  interface Files {
    fileExists(args: { filePath: TextArg }): Promise<boolean>;
    deleteFile(args: { filePath: TextArg }): Promise<boolean>;
    /**
     * Writes the text in UTF-8 with a byte order mark and CR LF line ends, making missing
     * folders. The file is replaced whole or, when writing fails, left as it was.
     */
    writeTextFile(args: { filePath: TextArg; contents?: TextArg }): Promise<true>;
    /**
     * Copies a file of the application out of the executable; `sourceFile` is appended to the
     * application folder's name as it is ("/data/a.txt"); under `kestrune run` it is copied
     * from the project folder. Rejects with "File not found".
     */
    extractFile(args: { sourceFile: TextArg; targetFile: TextArg }): Promise<true>;
    /**
     * The file's text as UTF-8 (a leading byte order mark left out, line ends as they are,
     * invalid bytes read as U+FFFD). Regular files of up to 16 MiB only; rejects with
     * "Missing filePath", "File too large", "Not a regular file" or the error's text
     * ("No such file or directory").
     */
    readTextFile(args: { filePath: TextArg }): Promise<string>;
    /** The file's bytes in Base64, with the same limit and failures as `readTextFile`. */
    readFile(args: { filePath: TextArg }): Promise<string>;
    /**
     * Writes the bytes given in Base64 (as `readFile` gives them) as the file's whole content,
     * making missing folders; "" makes an empty file. Blanks, line breaks and a leading
     * "data:<type>;base64," are skipped. The file is replaced whole or, when writing fails, left
     * as it was. Rejects with "Missing filePath", "Missing contents" (the member is required,
     * empty or not), "Invalid Base64 text: ..." (nothing is written) or
     * `Cannot create file "<path>". <reason>` ("Is a directory" for a folder, "Not a
     * directory" when a part of the path is a file).
     */
    writeFile(args: { filePath: TextArg; contents: string }): Promise<true>;
    /**
     * Appends the text in UTF-8 exactly as given (no byte order mark, line ends unchanged),
     * creating the file and missing folders. A write that fails midway is taken back. Rejects
     * with "Missing filePath", "Missing contents" or `Cannot append to file "<path>". <reason>`
     * ("Is a directory", "Not a directory", "Not a regular file").
     */
    appendTextFile(args: { filePath: TextArg; contents: TextArg }): Promise<true>;
  }

  interface Folders {
    dirExists(args: { dirPath: TextArg }): Promise<boolean>;
    /** Creates the last level only: false when its parent is missing. */
    createDir(args: { dirPath: TextArg }): Promise<boolean>;
    /**
     * Creates the folder with every missing level above it; resolves true also when it
     * existed already. Rejects with "Missing dirPath" or `Cannot create folder "<path>".
     * <reason>`, which names a file that stands where a folder is needed.
     */
    createDirs(args: { dirPath: TextArg }): Promise<true>;
    /** Deletes the folder with everything in it, permanently. */
    deleteDir(args: { dirPath: TextArg }): Promise<boolean>;
    /**
     * The files whose names match `fileMask` ("*", "?", "[set]", without regard to case; "*.*"
     * matches every name), depth first when `allDirs` is true (or the text "true" in any case).
     * Rejects with "The specified folder does not exist.", and with "Cannot list the folder ..."
     * when a folder of the tree cannot be opened (other than for the user's rights). A byte of a
     * name that is no UTF-8 comes as NUL and its two hex digits ("a\u0000FF.txt"); every
     * function taking a path reads that form back as the same name.
     */
    listFiles(args: { dirPath: TextArg; fileMask: TextArg; allDirs: boolean | string }): Promise<string[]>;
    /** Every folder ends with "/". */
    getTempDir(): Promise<string>;
    /** The documents folder the desktop names (XDG user directories, else ~/Documents). It may
     * not exist: nothing creates it; test it with dirExists, make it with createDirs. */
    getUserDocumentsDir(): Promise<string>;
    getUserDesktopDir(): Promise<string>;
    getAppExecutableDir(): Promise<string>;
    getAppDataDir(): Promise<string>;
  }

  interface App {
    /** Closes the application. Never settles. */
    close(): Promise<never>;
    inFullscreen(): Promise<boolean>;
    /** Borderless and maximized. Never settles. */
    enterFullscreen(): Promise<never>;
    /** Back to a restored window with the configured border. Never settles. */
    exitFullscreen(): Promise<never>;
    /** The executable's full path followed by the command-line arguments. */
    getArgs(): Promise<string[]>;
    /**
     * Shows the address in the window, an outside web page too (a link the person clicks to an
     * outside page opens in their browser instead, unless App/AllowNavigateAway=1). Rejects
     * with "Missing url" when url is empty.
     */
    navigate(args: { url: TextArg }): Promise<true>;
  }

  interface Window {
    getStyle(): Promise<WindowStyle>;
    /** Any style but "ontop" makes an ordinary window. */
    setStyle(args: { style?: WindowStyle | string }): Promise<true>;
    getState(): Promise<WindowState>;
    /** Also maximizes a window of fixed size; it takes its own size again when restored.
     */
    setState(args: { state?: WindowState | string }): Promise<true>;
    getTitle(): Promise<string>;
    setTitle(args: { title?: TextArg }): Promise<true>;
    /** The zoom factor as text, written with the user's decimal separator. */
    getZoom(): Promise<string>;
    /** Resolves false (and resets the zoom to 1) when factor is not a number written with ".". */
    setZoom(args: { factor: number | string }): Promise<boolean>;
    /** The window's outer frame (title bar and borders included), in screen pixels. */
    getSize(): Promise<WindowBounds>;
    /** Sets the outer frame that getSize reports, so that setSize(await getSize()) changes
     * nothing. Missing members keep their current value. */
    setSize(args: Partial<Record<keyof WindowBounds, number | string>>): Promise<true>;
    getBorder(): Promise<WindowBorder>;
    /** Never settles. */
    setBorder(args: { border?: WindowBorder | string }): Promise<never>;
  }

  interface Shell {
    /**
     * Opens a document or URL with the user's default application, or starts a program (an
     * executable file, or a name found on PATH) with `arguments` split into words as a shell
     * would split them; no shell runs them. Rejects with "Missing filePath" or the error's text.
     */
    execute(args: { filePath: TextArg; arguments?: TextArg }): Promise<true>;
    /**
     * Shows the file selected in the file manager, or opens the folder that holds it. A path
     * that does not exist shows the nearest existing folder above it. Resolves `true` whenever
     * the file manager could be started; rejects with "Missing filePath" or the error's text.
     */
    explore(args: { filePath: TextArg }): Promise<true>;
    /**
     * Runs the command with /bin/sh -c in `workingDir`; resolves with its output and errors
     * together when it has ended ("" when it could not start). The window and other calls go on
     * meanwhile. Output beyond 32 MiB ends the command and rejects with "The command's output
     * exceeds the limit of 32 MiB.". `showWindow` has no effect: there is no console window.
     * Rejects with "Missing command".
     */
    command(args: { command: TextArg; workingDir?: TextArg; showWindow?: BooleanArg }): Promise<string>;
    /** The titles of the top-level windows, top first; blank titles left out. [] without X11. */
    windows(): Promise<string[]>;
  }

  interface Themes {
    getTheme(): Promise<string>;
    getThemes(): Promise<string[]>;
    setTheme(args: { name?: TextArg }): Promise<boolean>;
  }

  interface Base64 {
    /**
     * Writes the decoded bytes as the file's whole content, making missing folders. Blanks,
     * line breaks and a leading "data:<type>;base64," are skipped; any other character outside
     * the Base64 alphabet rejects the call and leaves the file as it was.
     */
    decodeToFile(args: { filePath: TextArg; contents?: TextArg }): Promise<true>;
  }

  /** Handlers the runtime calls; assign your own to react. */
  interface Events {
    /** The user asked to close the window. The default calls kru.app.close(); keep the window open by not calling it.
     *  Only the application's own top document is asked: when another site is shown, or the page does not run
     *  scripts within 5 seconds (its process ended, it is frozen), the window closes without asking. */
    onCloseQuery: () => void;
    onMainMenuItemClick: (itemId: string) => void;
    onTrayMenuItemClick: (itemId: string) => void;
    onTrayIconClick: () => void;
    onNotificationClick: (notifName: string) => void;
    /**
     * The application was started again while it runs (without App/AllowInstances): its window
     * comes to the front and this handler gets the new start's arguments (without the
     * executable's path; files chosen with "Open with" among them) and its working folder, so
     * that a relative path can be resolved. A page still loading gets the call once it has
     * loaded. Not called while the window shows another site.
     */
    onSecondInstance: (args: string[], workingDir: string) => void;
  }

  interface Kru {
    /** Posts a request with a function number; the other functions are shortcuts for it. */
    call(funcID: number, args: object): Promise<any>;
    /** Resolves with the runtime's version text, "2025.20". */
    hello(): Promise<string>;
    /** True inside the runtime: a packed application or `kestrune run`. */
    isRuntime(): Promise<boolean>;
    system: System;
    mainMenu: Menu;
    registry: Registry;
    trayMenu: TrayMenu;
    dialogs: Dialogs;
    files: Files;
    folders: Folders;
    app: App;
    window: Window;
    shell: Shell;
    themes: Themes;
    base64: Base64;
    events: Events;
  }
}

declare var kru: Kru.Kru;

interface Window {
  kru: Kru.Kru;
}
