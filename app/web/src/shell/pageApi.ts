// The page-side interface that the desktop shell injects at document start (`window.__LORVANE__`),
// and the names of the shell interfaces that the front end calls through its invoke function.

export interface ShellEvent {
  event: string;
  payload: unknown;
}

export type Unlisten = () => void;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export interface PageApi {
  readonly label: string;
  readonly version: string;
  // The origin of the product's web site (feedback service, feedback page), a build setting.
  readonly site: string;
  // Resolves with the parsed JSON answer, or an ArrayBuffer for a raw answer. Rejects with the
  // command's {code, message}, or with the shell's refusal as plain text.
  invoke(command: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  // Events addressed to this window or to every window.
  listen(event: string, handler: (event: ShellEvent) => void): Promise<Unlisten>;
  // Every event of that name, whichever window it is addressed to.
  listenEverywhere(event: string, handler: (event: ShellEvent) => void): Promise<Unlisten>;
  emitTo(target: string, event: string, payload?: unknown): Promise<unknown>;
  convertFileSrc(path: string, scheme?: string): string;
}

declare global {
  interface Window {
    __LORVANE__?: PageApi;
    __LORVANE_INTERNALS__?: unknown;
  }
}

// Shell interfaces (their names carry a colon; application commands never do).
export const SHELL = {
  openDialog: 'dialog:open',
  saveDialog: 'dialog:save',
  startDrag: 'drag:start_drag',
  monitors: 'window:available_monitors',
  destroyWindow: 'window:destroy',
  setTitle: 'window:set_title',
  isFullScreen: 'window:is_fullscreen',
  scaleFactor: 'window:scale_factor',
  currentMonitor: 'window:current_monitor',
  cursorPosition: 'window:cursor_position',
  // The recording windows place and size themselves, in logical points.
  setPosition: 'window:set_position',
  setSize: 'window:set_size',
  // Hands a move of the window to the desktop, from where the pointer is.
  startDragging: 'window:start_dragging',
  // Sent by the shell to a window whose close was asked for; the page decides.
  closeRequested: 'window:close-requested',
  // Sent by the shell when files from another program are dropped on the window: {paths}.
  fileDrop: 'window:file-drop',
} as const;

// True when the page runs inside the application rather than in a plain browser.
export function insideShell(): boolean {
  return window.__LORVANE_INTERNALS__ !== undefined;
}

export function pageApi(): PageApi | undefined {
  return window.__LORVANE__;
}

// The label of this window: the shell's, or in a plain browser the "window" parameter of the address.
export function windowLabel(api: PageApi | undefined, search: string): string {
  if (api) return api.label;
  return new URLSearchParams(search).get('window') ?? 'main';
}
