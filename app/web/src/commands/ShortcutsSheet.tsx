// The keyboard-shortcuts sheet: every section of `shortcutSections`, keys shown for the system.

import type { ToolId } from '../annotate/editor/style';
import { TOOL_ICONS } from '../icons/toolIcons';
import { t } from '../i18n';
import { Modal } from '../main/Modal';
import type { ShortcutSection } from './shortcutSections';
import { keyText } from './shortcutText';

export function ShortcutsSheet({ sections, onClose }: { sections: readonly ShortcutSection[]; onClose: () => void }) {
  return (
    <Modal title={t('Keyboard shortcuts')} titleId="lv-shortcuts-title" className="lv-shortcuts" closeButton onClose={onClose}>
      <ShortcutSectionList sections={sections} />
    </Modal>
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
