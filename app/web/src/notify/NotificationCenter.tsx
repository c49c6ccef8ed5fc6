// The side panel's notification tab: the window's entries grouped by category, newest first, with
// time labels, each group's policy and the clearing buttons. Opening the tab reads every entry.

import { useEffect, useReducer, useState, useSyncExternalStore } from 'react';
import { localiser, t } from '../i18n';
import { allowedPolicies, CATEGORIES, POLICIES, type Category } from './categories';
import type { Notifications } from './notifications';
import { labelledTimes, timeLabel } from './timeLabels';

const RELABEL_MS = 30_000;

export function NotificationCenter({ store, now = Date.now }: { store: Notifications; now?: () => number }) {
  const entries = useSyncExternalStore((changed) => store.subscribe(changed), () => store.entries);
  const [folded, setFolded] = useState<ReadonlySet<Category>>(new Set());
  const [, relabel] = useReducer((n: number) => n + 1, 0);

  useEffect(() => store.markRead(), [store, entries.length]);
  useEffect(() => {
    const timer = setInterval(relabel, RELABEL_MS);
    return () => clearInterval(timer);
  }, []);

  const locale = localiser.activeLanguage();
  const at = now();
  return (
    <section className="lv-center" aria-label={t('Notifications')}>
      <div className="lv-center-bar">
        <span>{t('{n} notifications', { n: entries.length })}</span>
        <button disabled={entries.length === 0} onClick={() => store.clearEntries()}>{t('Clear all')}</button>
      </div>
      {entries.length === 0 && <p>{t('No notifications yet.')}</p>}
      {CATEGORIES.map((category) => {
        const group = entries
          .filter((e) => e.category === category.id)
          .sort((a, b) => b.time - a.time || b.id - a.id);
        if (group.length === 0) return null;
        const policy = store.policy(category.id);
        const open = !folded.has(category.id);
        const labelled = labelledTimes(group.map((e) => e.time));
        return (
          <div key={category.id} className="lv-center-group" data-category={category.id} data-policy={policy}>
            <button aria-expanded={open} onClick={() => {
              const next = new Set(folded);
              if (open) next.add(category.id);
              else next.delete(category.id);
              setFolded(next);
            }}>
              {`${t(category.label)} · ${group.length}`}
            </button>
            {open && (
              <ul>
                {group.map((entry, index) => (
                  <li key={entry.id} title={new Date(entry.time).toLocaleString(locale, { dateStyle: 'medium', timeStyle: 'short' })}>
                    {labelled[index] && <time>{timeLabel(entry.time, at, locale)}</time>}
                    <strong>{t(entry.text)}</strong>
                    {entry.detail && <span>{t(entry.detail)}</span>}
                  </li>
                ))}
              </ul>
            )}
            <div className="lv-center-policies">
              {POLICIES.filter((p) => allowedPolicies(category.id).includes(p.id)).map((p) => (
                <button key={p.id} aria-pressed={p.id === policy} aria-label={t(p.label)} title={t(p.description)}
                  onClick={() => store.setPolicy(category.id, p.id)}>{t(p.label)}</button>
              ))}
              <button onClick={() => store.clearEntries(category.id)}>{t('Clear')}</button>
            </div>
          </div>
        );
      })}
    </section>
  );
}
