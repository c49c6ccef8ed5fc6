// The bar at the top of the window, which is also what the window is moved by: the shown document and
// its menu on the left, capturing and sharing in the middle, the panels on the right. A double click
// on its empty parts fills the screen.

import { Bell, ChevronDown, History, Info, Share2, Sticker } from 'lucide-react';
import type { ReactNode } from 'react';
import type { MenuAt, MenuEntry } from '../commands/ContextMenu';
import type { Command } from '../commands/registry';
import { ON_MAC } from '../commands/shortcutText';
import { t } from '../i18n';
import { shortcutTip, useKeysShown } from './shortcutTip';
import type { PanelState, PanelTab } from './sidePanel';
import { isEmptyPart, type TitleBarDrag } from './titleBarDrag';
import { tKey } from '../i18n/tKey';

export interface TitleBarProps {
  // The shown document as the user knows it; null when nothing is shown.
  document: { name: string; dirty: boolean; path: string | null } | null;
  commands: readonly Command[];
  busy: boolean;
  advanced: boolean;
  panel: PanelState;
  unread: number;
  // The capture button and the bug button, which their own flows build.
  capture?: ReactNode;
  bug?: ReactNode;
  // Hands a press on the bar's empty parts to the desktop once it moves.
  drag: TitleBarDrag;
  openMenu: (menu: MenuAt) => void;
  onTogglePanel: (tab: PanelTab) => void;
  onReveal: (path: string) => void;
  onCopyPath: (path: string) => void;
  onFillScreen: () => void;
}

const NO_FILE = tKey('This image has no file yet');

const unreadText = (unread: number): string => (unread > 9 ? '9+' : String(unread));

export function TitleBar(props: TitleBarProps) {
  const { document: shown, commands, panel, drag, onTogglePanel } = props;
  const keysShown = useKeysShown();
  const command = (id: string) => commands.find((c) => c.id === id);
  // The window's own command, enabled and run as the palette and the keys run it.
  const entryOf = (id: string, label: string, shortcut?: string): MenuEntry[] => {
    const found = command(id);
    return found ? [{ label, shortcut, disabled: found.disabled, run: found.run }] : [];
  };

  const openDocumentMenu = (button: HTMLElement) => {
    if (!shown) return;
    const { path } = shown;
    const box = button.getBoundingClientRect();
    const entries: MenuEntry[] = [
      { label: ON_MAC ? tKey('Show in Finder') : tKey('Show in folder'), disabled: path ? null : NO_FILE, run: () => path && props.onReveal(path) },
      { label: tKey('Copy file path'), disabled: path ? null : NO_FILE, run: () => path && props.onCopyPath(path) },
      'separator',
      ...entryOf('file.save', tKey('Save'), '⌘S'),
      ...entryOf('file.saveDocument', tKey('Save editable document…'), '⌥⌘S'),
      'separator',
      ...entryOf('file.close', tKey('Close image')),
    ];
    props.openMenu({ x: box.left, y: box.bottom + 4, entries, label: tKey('Document') });
  };

  const share = command('file.saveAs');
  const toggle = (tab: PanelTab, label: string, tip: string, shortcut: string, icon: ReactNode, badge?: ReactNode) => (
    <button aria-label={t(label)} title={shortcutTip(tip, shortcut, keysShown)}
      aria-pressed={panel.open && panel.tab === tab} onClick={() => onTogglePanel(tab)}>
      {icon}
      {badge}
    </button>
  );

  return (
    <header className="lv-titlebar" role="toolbar" aria-label={t('Main toolbar')}
      onPointerDown={(e) => {
        if (drag.press(e.button, e.clientX, e.clientY, isEmptyPart(e.target))) e.currentTarget.setPointerCapture(e.pointerId);
      }}
      onPointerMove={(e) => drag.move(e.clientX, e.clientY, (e.buttons & 1) === 1)}
      onPointerUp={() => drag.release()}
      onDoubleClick={(e) => isEmptyPart(e.target) && props.onFillScreen()}>
      <div className="lv-titlebar-side">
        {shown ? (
          <button className="lv-document-button" title={t('Document menu')} aria-haspopup="menu"
            onClick={(e) => openDocumentMenu(e.currentTarget)}>
            <span className="lv-docname">{shown.name}</span>
            {shown.dirty && <span className="lv-dirty-dot" role="img" aria-label={t('Unsaved changes')} />}
            <ChevronDown aria-hidden="true" />
          </button>
        ) : (
          <span className="lv-docname">Lorvane</span>
        )}
      </div>
      <div className="lv-titlebar-centre">
        {props.capture}
        <button title={shortcutTip(tKey('Share, save as or export…'), '⇧⌘S', keysShown)}
          disabled={!share || share.disabled !== null || props.busy} onClick={() => share?.run()}>
          <Share2 aria-hidden="true" />
          {t('Share')}
        </button>
      </div>
      <div className="lv-titlebar-side lv-titlebar-end">
        {props.advanced && (
          <>
            {toggle('info', tKey('Toggle inspector'), tKey('Inspector'), '⌘I', <Info aria-hidden="true" />)}
            {toggle('history', tKey('Action history'), tKey('Action history'), '⌘Y', <History aria-hidden="true" />)}
            {toggle('notifications', tKey('Notifications'), tKey('Notifications'), '⌥⌘N', <Bell aria-hidden="true" />, props.unread > 0 && (
              <span className="lv-badge" aria-label={t('{n} unread', { n: props.unread })}>{unreadText(props.unread)}</span>
            ))}
          </>
        )}
        {props.bug}
        {toggle('stickers', tKey('Toggle stickers panel'), tKey('Stickers panel'), 'E', <Sticker aria-hidden="true" />)}
      </div>
    </header>
  );
}
