// The command palette: a search over the window's commands, best match first.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { t } from '../i18n';
import { tKey } from '../i18n/tKey';
import type { Command, CommandGroup } from './registry';
import { rankCommands } from './score';
import { shortcutText } from './shortcutText';

export const titleOf = (c: Command) => (c.composed ? c.title : t(c.title));

const GROUP_NAMES: Readonly<Record<CommandGroup, string>> = {
  Tools: tKey('Tools'), File: tKey('File'), Edit: tKey('Edit'), View: tKey('View'), Image: tKey('Image'), Arrange: tKey('Arrange'),
  Panels: tKey('Panels'), Window: tKey('Window'), Share: tKey('Share'), Capture: tKey('Capture'), Help: tKey('Help'), Recent: tKey('Recent'),
};

export function CommandPalette({ commands, onClose }: { commands: readonly Command[]; onClose: () => void }) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const results = useMemo(() => rankCommands(commands, query), [commands, query]);
  const list = useRef<HTMLUListElement>(null);

  useEffect(() => {
    list.current?.children[active]?.scrollIntoView?.({ block: 'nearest' });
  }, [active]);

  const choose = (command: Command | undefined) => {
    if (!command || command.disabled !== null) return;
    onClose();
    command.run();
  };

  const onKey = (e: KeyboardEvent) => {
    const step = e.key === 'ArrowDown' ? 1 : e.key === 'ArrowUp' ? -1 : 0;
    if (step !== 0 && results.length > 0) {
      e.preventDefault();
      setActive((active + step + results.length) % results.length);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      choose(results[active]);
    } else if (e.key === 'Escape' || ((e.metaKey || e.ctrlKey) && e.key.toLowerCase() === 'k')) {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  return (
    <div className="lv-backdrop lv-palette-backdrop" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="lv-palette" role="dialog" aria-modal="true" aria-label={t('Command palette')} onKeyDown={onKey}>
        <input autoFocus type="search" value={query} placeholder={t('Type a command or file name…')} aria-label={t('Search commands')}
          onChange={(e) => {
            setQuery(e.target.value);
            setActive(0);
          }} />
        {results.length === 0 ? (
          <p className="lv-palette-empty">{t('No matching commands')}</p>
        ) : (
          <ul ref={list} role="listbox" aria-label={t('Commands')}>
            {results.map((c, i) => (
              <li key={c.id} role="option" aria-selected={i === active} aria-disabled={c.disabled !== null}
                title={c.disabled === null ? undefined : t(c.disabled)} className={c.disabled === null ? undefined : 'lv-dimmed'}
                onPointerMove={() => i !== active && setActive(i)} onClick={() => choose(c)}>
                <span className="lv-palette-group">{t(GROUP_NAMES[c.group])}</span>
                <span className="lv-palette-title">{titleOf(c)}</span>
                <span className="lv-palette-hint">{c.disabled !== null ? t(c.disabled) : c.shortcut ? shortcutText(c.shortcut) : ''}</span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
