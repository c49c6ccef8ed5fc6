// The side panel's notification tab: the window's entries grouped by category, newest first, with
// time labels, each group's policy and the clearing buttons. Opening the tab reads every entry.

import { ChevronDown, ChevronRight, Flag } from 'lucide-react';
import { useEffect, useReducer, useState, useSyncExternalStore } from 'react';
import { CATEGORY_ICONS, POLICY_ICONS } from '../icons/notificationIcons';
import { localiser, t } from '../i18n';
import { allowedPolicies, CATEGORIES, POLICIES, type Category, type Policy } from './categories';
import type { Entry, Notifications } from './notifications';
import { labelledTimes, timeLabel } from './timeLabels';

const RELABEL_MS = 30_000;

// Starts a bug report about an error entry, with the entry's English text and detail.
export type ReportError = (text: string, detail: string | undefined) => void;

export function NotificationCenter({ store, now = Date.now, onReport }: { store: Notifications; now?: () => number; onReport?: ReportError }) {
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
  const fold = (category: Category) => {
    const next = new Set(folded);
    if (next.has(category)) next.delete(category);
    else next.add(category);
    setFolded(next);
  };
  return (
    <section className="lv-center" aria-label={t('Notifications')}>
      <div className="lv-center-bar">
        <span>{t('{n} notifications', { n: entries.length })}</span>
        <button disabled={entries.length === 0} onClick={() => store.clearEntries()}>{t('Clear all')}</button>
      </div>
      {entries.length === 0 && <p className="lv-center-empty">{t('No notifications yet.')}</p>}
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
            <GroupHead category={category.id} label={t(category.label)} count={group.length} policy={policy} open={open}
              onToggle={() => fold(category.id)} />
            {open && (
              <ul>
                {group.map((entry, index) => (
                  <EntryRow key={entry.id} entry={entry} locale={locale} time={labelled[index] ? timeLabel(entry.time, at, locale) : null}
                    onReport={onReport} />
                ))}
              </ul>
            )}
            <div className="lv-center-policies">
              {POLICIES.filter((p) => allowedPolicies(category.id).includes(p.id)).map((p) => {
                const Icon = POLICY_ICONS[p.id];
                return (
                  <button key={p.id} className="lv-icon-button" aria-pressed={p.id === policy} aria-label={t(p.label)} title={t(p.description)}
                    onClick={() => store.setPolicy(category.id, p.id)}>
                    <Icon aria-hidden="true" />
                  </button>
                );
              })}
              <button onClick={() => store.clearEntries(category.id)}>{t('Clear')}</button>
            </div>
          </div>
        );
      })}
    </section>
  );
}

function GroupHead({ category, label, count, policy, open, onToggle }: {
  category: Category;
  label: string;
  count: number;
  policy: Policy;
  open: boolean;
  onToggle: () => void;
}) {
  const Icon = CATEGORY_ICONS[category];
  const Quiet = POLICY_ICONS[policy];
  const quiet = POLICIES.find((p) => p.id === policy)!;
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <button className="lv-center-head" aria-expanded={open} onClick={onToggle}>
      <Icon aria-hidden="true" />
      <span className="lv-center-label">{label}</span>
      <span className="lv-center-count">{count}</span>
      {policy !== 'show' && (
        <span className="lv-center-quiet" role="img" aria-label={t(quiet.label)} title={t(quiet.description)}>
          <Quiet aria-hidden="true" />
        </span>
      )}
      <Chevron className="lv-center-chevron" aria-hidden="true" />
    </button>
  );
}

function EntryRow({ entry, locale, time, onReport }: { entry: Entry; locale: string; time: string | null; onReport?: ReportError }) {
  return (
    <li title={new Date(entry.time).toLocaleString(locale, { dateStyle: 'medium', timeStyle: 'short' })}>
      {time !== null && <time>{time}</time>}
      <strong>{t(entry.text)}</strong>
      {entry.detail && <span>{t(entry.detail)}</span>}
      {entry.kind === 'error' && (
        <button className="lv-action" title={t('Report this error to the Lorvane team')} onClick={() => onReport?.(entry.text, entry.detail)}>
          <Flag aria-hidden="true" />
          <span className="lv-label">{t('Report this error')}</span>
        </button>
      )}
    </li>
  );
}
