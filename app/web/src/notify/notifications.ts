// The window's notifications: every report goes through `notify`, and the category's policy decides
// whether it becomes a toast, only an unread entry of the notification center, or nothing.

import { readSetting, writeSetting } from '../storage';
import { allowedPolicies, CATEGORIES, categoryOf, DEFAULT_POLICY, type Category, type Policy } from './categories';

export const POLICY_KEY = 'lorvane.notificationPolicies';
export const ENTRIES_KEPT = 200;
export const TOASTS_KEPT = 5;

export interface Entry {
  id: number;
  kind: 'error' | 'info';
  text: string;
  detail?: string;
  time: number;
  category: Category;
}

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: number;
  category: Category;
  kind: 'error' | 'info';
  text: string;
  detail?: string;
  action?: ToastAction;
}

type Policies = Partial<Record<Category, Policy>>;

// Only entries that differ from the default and are allowed for their category survive.
function cleaned(raw: unknown): Policies {
  const policies: Policies = {};
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return policies;
  for (const { id } of CATEGORIES) {
    const value = (raw as Record<string, unknown>)[id];
    if (value !== DEFAULT_POLICY && allowedPolicies(id).includes(value as Policy)) policies[id] = value as Policy;
  }
  return policies;
}

function readPolicies(): Policies {
  const stored = readSetting(POLICY_KEY);
  let raw: unknown;
  try {
    raw = JSON.parse(stored ?? 'null');
  } catch {
    raw = null;
  }
  const policies = cleaned(raw);
  // Written back only when cleaning changed it, not at every window's start.
  const text = JSON.stringify(policies);
  if (text !== stored) writeSetting(POLICY_KEY, text);
  return policies;
}

export class Notifications {
  entries: readonly Entry[] = [];
  toasts: readonly Toast[] = [];
  unread = 0;
  private policies: Policies = readPolicies();
  private lastId = 0;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly now: () => number = Date.now) {}

  notify(category: string, text: string, detail?: string, action?: ToastAction): number {
    const id = ++this.lastId;
    const cat = categoryOf(category);
    const policy = this.policy(cat);
    if (policy === 'hide') return id;
    const kind = cat === 'error' ? 'error' : 'info';
    const entry: Entry = { id, kind, text, time: this.now(), category: cat, ...(detail === undefined ? {} : { detail }) };
    this.entries = [...this.entries, entry].slice(-ENTRIES_KEPT);
    if (policy === 'mute') this.unread += 1;
    if (policy === 'show') {
      const toast: Toast = { id, category: cat, kind, text, ...(detail === undefined ? {} : { detail }), ...(action ? { action } : {}) };
      this.toasts = [...this.toasts, toast].slice(-TOASTS_KEPT);
    }
    this.changed();
    return id;
  }

  dismiss(id: number): void {
    this.toasts = this.toasts.filter((t) => t.id !== id);
    this.changed();
  }

  clearToasts(): void {
    this.toasts = [];
    this.changed();
  }

  clearEntries(category?: Category): void {
    this.entries = category ? this.entries.filter((e) => e.category !== category) : [];
    if (!category) this.unread = 0;
    this.changed();
  }

  markRead(): void {
    if (this.unread === 0) return;
    this.unread = 0;
    this.changed();
  }

  policy(category: Category): Policy {
    return this.policies[category] ?? DEFAULT_POLICY;
  }

  setPolicy(category: Category, policy: Policy): void {
    const allowed = allowedPolicies(category).includes(policy) ? policy : 'mute';
    const next = { ...this.policies };
    if (allowed === DEFAULT_POLICY) delete next[category];
    else next[category] = allowed;
    this.policies = next;
    writeSetting(POLICY_KEY, JSON.stringify(next));
    this.changed();
  }

  resetPolicies(): void {
    this.policies = {};
    writeSetting(POLICY_KEY, '{}');
    this.changed();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}

// How long a toast stays while nothing holds it open.
export function toastLifetime(toast: Toast): number {
  if (toast.kind === 'error') return 9000;
  return toast.action ? 8000 : 4500;
}
