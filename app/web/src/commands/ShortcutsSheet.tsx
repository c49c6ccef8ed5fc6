// The keyboard-shortcuts sheet: every section of `shortcutSections`, keys shown for the system.

import { useEffect, useRef } from 'react';
import type { ToolId } from '../annotate/editor/style';
import { TOOL_ICONS } from '../icons/toolIcons';
import { t } from '../i18n';
import { trapKey } from '../main/ConfirmDialog';
import type { ShortcutSection } from './shortcutSections';
import { keyText } from './shortcutText';

export function ShortcutsSheet({ sections, onClose }: { sections: readonly ShortcutSection[]; onClose: () => void }) {
  const sheet = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    sheet.current?.querySelector('button')?.focus();
    return () => before?.focus?.();
  }, []);
  return (
    <div className="lv-backdrop" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={sheet} className="lv-sheet lv-shortcuts" role="dialog" aria-modal="true" aria-labelledby="lv-shortcuts-title"
        onKeyDown={(e) => trapKey(e, sheet.current!, onClose)}>
        <h2 id="lv-shortcuts-title">{t('Keyboard shortcuts')}</h2>
        <button className="lv-sheet-close" aria-label={t('Close')} onClick={onClose}>×</button>
        <ShortcutSectionList sections={sections} />
      </div>
    </div>
  );
}

// The sections alone, as the settings sheet's "Shortcuts" tab shows them too.
export function ShortcutSectionList({ sections }: { sections: readonly ShortcutSection[] }) {
  return sections.map((section) => (
    <section key={section.title} aria-label={t(section.title)}>
      <h3>{t(section.title)}</h3>
      <dl>
        {section.rows.map((r) => (
          <div key={`${r.keys} ${r.description}`} className="lv-shortcut-row">
            <dt>{r.tool && <ToolIcon tool={r.tool} />}{t(r.description)}</dt>
            <dd><kbd>{r.converted ? r.keys : keyText(r.keys)}</kbd></dd>
          </div>
        ))}
      </dl>
    </section>
  ));
}

function ToolIcon({ tool }: { tool: ToolId }) {
  const Icon = TOOL_ICONS[tool];
  return <Icon aria-hidden="true" />;
}
