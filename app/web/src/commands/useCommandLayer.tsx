// The window's command layer: the registry rebuilt on every render, the palette, the shortcuts sheet
// and context menus (one overlay at a time), the window's key listeners and the menu bar's commands.

import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import { subscribeTheme } from '../theme';
import { listenForCopy } from './copyEvent';
import { isTextField } from '../viewer/textField';
import { CommandPalette } from './CommandPalette';
import { ContextMenu, type MenuAt } from './ContextMenu';
import { escapeAction, keyOutcome, type EscapeScene, type KeyPress, type KeyScene } from './keyMap';
import { routeMenuCommand, takesTyping } from './menuRouting';
import { buildRegistry, type CaptureMode, type Command, type CommandState, type Perform, type RecordMode } from './registry';
import { shortcutSections } from './shortcutSections';
import { ShortcutsSheet } from './ShortcutsSheet';
import { ON_MAC } from './shortcutText';
import './commands.css';

// What the keys need to know beyond the commands' state (which gives the picture, the PDF page and
// whether the stage is covered).
export type WindowScene = Omit<KeyScene, 'mac' | 'overlayOpen' | 'typing' | 'inMenuOrDialog' | 'onMenuTrigger' | 'pageSelection' | 'picture' | 'covered' | 'pdfPage'> &
  Pick<EscapeScene, 'selectTool' | 'cropDraft' | 'pageStripOpen'>;

export interface CommandHost {
  state: CommandState;
  scene: WindowScene;
  // Runs a registry command or one of the window's key actions by id.
  perform: Perform;
  // An edit tool's mode or a running edit: the menu bar waits.
  editing: boolean;
  busy: boolean;
  captureShortcuts: Partial<Record<CaptureMode | RecordMode, string>> | null;
  // A sheet that holds the window's keys but leaves the menu bar working (capture, recording setup,
  // sized capture, settings).
  keysHeld: boolean;
  share: (service: string) => void;
  openPath: (path: string) => void;
  // A held key's repeats may only step within the editor's history, never past it.
  windowUndo: (redo: boolean, held?: boolean) => void;
  toast: (reason: string) => void;
  onMenuCommand: (take: (id: unknown) => void) => Promise<() => void>;
}

type Overlay = { kind: 'none' } | { kind: 'palette' } | { kind: 'sheet' } | { kind: 'menu'; menu: MenuAt };

// Some synthetic key events (form autofill) carry no key at all.
const pressOf = (e: KeyboardEvent): KeyPress => ({
  key: e.key ?? '', code: e.code ?? '', meta: e.metaKey, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey,
});

const within = (target: EventTarget | null, selector: string) => target instanceof Element && target.closest(selector) !== null;
const MENU_OR_DIALOG = '[role="menu"], [role="dialog"], [role="alertdialog"]';

export function useCommandLayer(host: CommandHost): { layer: ReactNode; openMenu: (menu: MenuAt) => void; commands: readonly Command[]; perform: Perform } {
  const [overlay, setOverlay] = useState<Overlay>({ kind: 'none' });
  const close = useCallback(() => setOverlay({ kind: 'none' }), []);
  const toggle = useCallback((kind: 'palette' | 'sheet') => setOverlay((o) => (o.kind === kind ? { kind: 'none' } : { kind })), []);

  const openMenu = useCallback((menu: MenuAt) => setOverlay({ kind: 'menu', menu }), []);
  // The registry names the theme in force, which may change from anywhere in the page.
  const [, themeApplied] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribeTheme(themeApplied), []);

  const perform: Perform = (id) => {
    if (id === 'palette.toggle') toggle('palette');
    else if (id === 'help.shortcuts') toggle('sheet');
    else host.perform(id);
  };
  const commands = buildRegistry(host.state, perform);

  // Listeners live as long as the page; they read the newest render through this reference.
  const newest = useRef({ host, commands, overlay, perform });
  newest.current = { host, commands, overlay, perform };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const { host: h, commands: list, overlay: o, perform: act } = newest.current;
      const scene: KeyScene = {
        ...h.scene, sheetOpen: h.scene.sheetOpen || h.keysHeld, picture: h.state.picture, covered: h.state.covered, pdfPage: h.state.pdfPage, mac: ON_MAC, overlayOpen: o.kind !== 'none', typing: isTextField(e.target) || isTextField(document.activeElement),
        inMenuOrDialog: within(e.target, MENU_OR_DIALOG), onMenuTrigger: within(e.target, '[aria-haspopup]'),
        pageSelection: (document.getSelection()?.toString() ?? '') !== '',
      };
      const outcome = keyOutcome(pressOf(e), scene);
      if (outcome.handled) e.preventDefault();
      if (outcome.action === null) return;
      const command = list.find((c) => c.id === outcome.action);
      if (!command) act(outcome.action);
      else if (command.disabled !== null) return;
      else if (command.id === 'edit.undo' || command.id === 'edit.redo') h.windowUndo(command.id === 'edit.redo', e.repeat);
      else command.run();
    };
    const onEscape = (e: KeyboardEvent) => {
      const { host: h, overlay: o, perform: act } = newest.current;
      const s = h.scene;
      const blocked = s.sheetOpen || h.keysHeld || o.kind !== 'none' || isTextField(document.activeElement) || within(e.target, MENU_OR_DIALOG);
      const action = escapeAction(pressOf(e), { ...s, blocked, covered: h.state.covered });
      if (action === null) return;
      e.preventDefault();
      e.stopPropagation();
      act(action);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keydown', onEscape, true);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keydown', onEscape, true);
    };
  }, []);

  // The page's copy event runs the window's copy, as ⌘C does, when the event is the window's to take.
  useEffect(() => listenForCopy(document, () => {
    const command = newest.current.commands.find((c) => c.id === 'file.copy');
    if (command && command.disabled === null) command.run();
  }), []);

  useEffect(() => {
    let stop: (() => void) | undefined;
    let live = true;
    const take = (id: unknown) => {
      if (typeof id !== 'string') return;
      const { host: h, commands: list, overlay: o } = newest.current;
      routeMenuCommand(id, {
        commands: list, blocked: h.scene.sheetOpen || o.kind !== 'none' || h.editing, textFieldFocused: takesTyping(document.activeElement),
        busy: h.busy, share: h.share, openPath: h.openPath, windowUndo: h.windowUndo, toast: h.toast,
        fieldCommand: (command) => document.execCommand(command),
      });
    };
    newest.current.host.onMenuCommand(take).then((s) => (live ? (stop = s) : s()), () => undefined);
    return () => {
      live = false;
      stop?.();
    };
    // The subscription is the page's; the host it reaches is always the newest.
  }, []);

  let layer: ReactNode = null;
  if (overlay.kind === 'palette') layer = <CommandPalette commands={commands} onClose={close} />;
  else if (overlay.kind === 'sheet') layer = <ShortcutsSheet sections={shortcutSections(host.captureShortcuts)} onClose={close} />;
  else if (overlay.kind === 'menu') layer = <ContextMenu menu={overlay.menu} onClose={close} />;
  return { layer, openMenu, commands, perform };
}
