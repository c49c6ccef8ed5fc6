// The active tool's hints over the stage (advanced mode with shortcut hints on).

import { t } from '../i18n';
import type { ShapeVariant, ToolId } from '../annotate/editor/style';
import { toolHints } from './toolHints';
import { keyText } from './shortcutText';
import './commands.css';

export function ToolHintsPanel({ tool, shape, selection }: { tool: ToolId; shape: ShapeVariant; selection: boolean }) {
  const hints = toolHints(tool, shape, selection);
  return (
    <aside className="lv-tool-hints" aria-label={t('Tool hints')}>
      <strong>{t(hints.title)}{hints.key ? ` (${hints.key})` : ''}</strong>
      <dl>
        {hints.rows.map(([keys, description]) => (
          <div key={keys + description} className="lv-shortcut-row">
            <dt><kbd>{keyText(keys)}</kbd></dt>
            <dd>{t(description)}</dd>
          </div>
        ))}
      </dl>
    </aside>
  );
}
