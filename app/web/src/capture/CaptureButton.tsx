// The title bar's capture split button: the main part captures in the default mode, the arrow opens
// every way to capture and record. Both rest while a capture or recording runs.

import { useState } from 'react';
import { Camera, ChevronDown } from 'lucide-react';
import { ContextMenu, type MenuAt } from '../commands/ContextMenu';
import { acceleratorText } from '../commands/shortcutText';
import { t } from '../i18n';
import { defaultCaptureMode } from './capabilities';
import { CAPTURE_TOOLTIPS, captureMenuEntries } from './captureMenu';
import type { CaptureLayer } from './captureLayer';
import './capture.css';
import { tKey } from '../i18n/tKey';

export function CaptureButton({ layer, advanced }: { layer: CaptureLayer; advanced: boolean }) {
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const capabilities = layer.capabilities;
  const modes = capabilities?.modes ?? [];
  const mode = defaultCaptureMode(modes);
  const busy = layer.running !== null;
  const keys = mode ? acceleratorText(layer.shortcuts?.[mode] ?? '') : '';
  const tooltip = mode ? t(CAPTURE_TOOLTIPS[mode]) + (keys ? ` (${keys})` : '') : undefined;

  const openMenu = (arrow: HTMLElement) => {
    const box = arrow.getBoundingClientRect();
    const entries = captureMenuEntries({
      modes, videoModes: capabilities?.videoModes ?? [], shortcuts: layer.shortcuts ?? {},
      sized: advanced && capabilities?.sizedWindow === true, screenChoice: layer.screenChoice,
    }, {
      capture: (m) => void layer.capture(m), captureSized: () => void layer.captureSized(),
      record: (m) => void layer.record(m), recordSized: () => void layer.recordSized(),
    });
    setMenu({ x: box.left, y: box.bottom + 4, entries, label: tKey('Capture') });
  };

  return (
    <div className="lv-split-button lv-capture-button" role="group">
      <button disabled={busy || mode === null} title={tooltip} onClick={() => mode && void layer.capture(mode)}>
        <Camera aria-hidden="true" />
        <span>{t('Capture')}</span>
      </button>
      <button disabled={busy} aria-label={t('More capture options')} title={t('More capture options')} aria-haspopup="menu"
        aria-expanded={menu !== null}
        // The menu opens on the press, so that a press while it is open only closes it; keys open it by click.
        // The press is cancelled so that the browser does not follow it with a mouse press, which the menu
        // just opened would take for a press outside it and close at once.
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.preventDefault();
          openMenu(e.currentTarget);
        }} onMouseDown={(e) => e.preventDefault()}
        onClick={(e) => e.detail === 0 && openMenu(e.currentTarget)}>
        <ChevronDown aria-hidden="true" />
      </button>
      {menu && <ContextMenu menu={menu} onClose={() => setMenu(null)} />}
    </div>
  );
}
