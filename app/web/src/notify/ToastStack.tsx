// The toasts over the stage, newest first: alone, collapsed to three with a count, or opened while the
// pointer or focus is in the stack. A toast's timer waits while the stack is held open.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { CATEGORY_ICONS, POLICY_ICONS } from '../icons/notificationIcons';
import { t } from '../i18n';
import { allowedPolicies, POLICIES, type Category, type Policy } from './categories';
import { toastLifetime, type Notifications, type Toast } from './notifications';

const COLLAPSED_DEPTH = 3;

export function PolicyChooser({ category, current, choose }: { category: Category; current: Policy; choose: (p: Policy) => void }) {
  const allowed = allowedPolicies(category);
  const group = useRef<HTMLDivElement>(null);
  const move = (step: number) => {
    const next = allowed[(allowed.indexOf(current) + step + allowed.length) % allowed.length];
    choose(next);
    group.current?.querySelector<HTMLElement>(`[data-policy="${next}"]`)?.focus();
  };
  return (
    <div
      ref={group}
      role="radiogroup"
      aria-label={t('How to show this type of notification')}
      onKeyDown={(e) => {
        const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[e.key];
        if (step === undefined) return;
        e.preventDefault();
        move(step);
      }}
    >
      {POLICIES.filter((p) => allowed.includes(p.id)).map((p) => (
        <button key={p.id} role="radio" aria-checked={p.id === current} data-policy={p.id} title={t(p.description)}
          tabIndex={p.id === current ? 0 : -1} onClick={() => choose(p.id)}>
          {t(p.label)}
        </button>
      ))}
    </div>
  );
}

function ToastCard({ toast, store, depth, choosing, setChoosing }: {
  toast: Toast;
  store: Notifications;
  depth: number;
  choosing: boolean;
  setChoosing: (open: boolean) => void;
}) {
  const hidden = depth > 0;
  const Icon = CATEGORY_ICONS[toast.category];
  return (
    <div className={`lv-toast lv-toast-${toast.kind}`} data-depth={depth} role={toast.kind === 'error' ? 'alert' : 'status'}
      aria-hidden={hidden || undefined} inert={hidden || undefined}>
      <Icon className="lv-toast-icon" aria-hidden="true" />
      <div className="lv-toast-text">
        <strong>{t(toast.text)}</strong>
        {toast.detail && <span>{t(toast.detail)}</span>}
      </div>
      {toast.action && (
        <button onClick={() => { toast.action!.run(); store.dismiss(toast.id); }}>{t(toast.action.label)}</button>
      )}
      <button className="lv-icon-button" aria-label={t('Notifications like this one…')} title={t('Notifications like this one…')} aria-expanded={choosing}
        onClick={() => setChoosing(!choosing)}><POLICY_ICONS.show aria-hidden="true" /></button>
      <button className="lv-icon-button" aria-label={t('Dismiss notification')} onClick={() => store.dismiss(toast.id)}>×</button>
      {choosing && (
        <PolicyChooser category={toast.category} current={store.policy(toast.category)} choose={(policy) => {
          store.setPolicy(toast.category, policy);
          if (policy !== 'show') store.dismiss(toast.id);
        }} />
      )}
    </div>
  );
}

export function ToastStack({ store }: { store: Notifications }) {
  const stack = useRef<HTMLDivElement>(null);
  const [held, setHeld] = useState(false);
  const [choosingId, setChoosingId] = useState<number | null>(null);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());
  const current = useSyncExternalStore((changed) => store.subscribe(changed), () => store.toasts);
  const toasts = [...current].reverse();

  // The pointer or focus may have left with a toast that went away.
  useEffect(() => {
    const el = stack.current;
    if (el) setHeld(el.matches(':hover') || el.contains(document.activeElement));
  }, [current]);

  // Every toast has its timer, drawn or not; holding the stack stops them all, and each starts again
  // with its full time when the hold ends.
  useEffect(() => {
    const running = timers.current;
    const waits = (id: number) => held || choosingId === id;
    for (const [id, timer] of running) {
      if (waits(id) || !current.some((toast) => toast.id === id)) {
        clearTimeout(timer);
        running.delete(id);
      }
    }
    for (const toast of current) {
      if (running.has(toast.id) || waits(toast.id)) continue;
      running.set(toast.id, setTimeout(() => {
        running.delete(toast.id);
        store.dismiss(toast.id);
      }, toastLifetime(toast)));
    }
  }, [current, held, choosingId, store]);
  useEffect(() => () => timers.current.forEach((timer) => clearTimeout(timer)), []);

  if (toasts.length === 0) return null;
  const open = held || toasts.length === 1;
  const drawn = open ? toasts : toasts.slice(0, COLLAPSED_DEPTH);
  const count = t('{n} notifications', { n: toasts.length });
  return (
    <div ref={stack} className={`lv-toasts${open ? ' lv-open' : ''}`}
      onPointerEnter={() => setHeld(true)} onPointerLeave={() => setHeld(stack.current?.contains(document.activeElement) ?? false)}
      onFocus={() => setHeld(true)} onBlur={(e) => setHeld(stack.current?.contains(e.relatedTarget as Node) ?? false)}>
      {toasts.length > 1 && open && (
        <div className="lv-toasts-head">
          <span>{count}</span>
          <button onClick={() => { store.clearToasts(); setHeld(false); }}>{t('Clear all')}</button>
        </div>
      )}
      {toasts.length > 1 && !open && <span className="lv-toasts-count" aria-label={count}>{toasts.length}</span>}
      {drawn.map((toast, index) => (
        <ToastCard key={toast.id} toast={toast} store={store} depth={open ? 0 : index} choosing={choosingId === toast.id}
          setChoosing={(opened) => setChoosingId(opened ? toast.id : null)} />
      ))}
    </div>
  );
}
