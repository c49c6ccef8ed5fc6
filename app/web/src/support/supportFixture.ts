// A support layer over a recorded core and a window seam the test sets up: the feedback service's
// answer, whether the window shows a picture and can capture, and a clock whose timers the test runs.

import { vi } from 'vitest';
import type { Json } from '../backend/records';
import { Notifications } from '../notify/notifications';
import type { ExportSnapshot } from '../documents/exportSnapshot';
import type { HandoffStorage } from './handoff';
import { SupportLayer, type SupportCalls } from './supportLayer';

export const SCREENSHOT = { docId: 9, path: null, fileName: 'Screenshot.png', width: 640, height: 400 };

export interface SupportSetUp {
  // The service's answer: a status and body, or a network failure.
  answer?: { status: number; body?: string } | 'offline';
  showing?: boolean;
  canCapture?: boolean;
  shown?: boolean;
  crashReport?: string | null;
  updatesSupported?: boolean;
  autoUpdates?: Json;
  update?: Json;
  storage?: HandoffStorage;
}

export function memoryStorage(): HandoffStorage & { items: Map<string, string> } {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

export function supportLayer(setUp: SupportSetUp = {}) {
  const { answer = { status: 200 }, crashReport = null, updatesSupported = true, autoUpdates = null, update = null } = setUp;
  const posted: unknown[] = [];
  const progress: Array<(p: Record<string, Json>) => void> = [];
  const calls = {
    version: '0.1.3',
    site: 'https://lorvane.example',
    fetchSite: vi.fn(async (_path: string, init: RequestInit) => {
      posted.push(JSON.parse(String(init.body)));
      if (answer === 'offline') throw new TypeError('Load failed');
      return new Response(answer.body ?? '{}', { status: answer.status });
    }),
    diagnostics: vi.fn(async () => 'Lorvane 0.1.3\nSystem: Test'),
    takeCrashReport: vi.fn(async () => crashReport),
    logPath: vi.fn(async () => '/home/u/.local/state/app.lorvane.Lorvane/lorvane.log'),
    logUiError: vi.fn(async (_: string) => undefined),
    updateSupported: vi.fn(async () => updatesSupported),
    updateCheck: vi.fn(async (): Promise<Json> => update),
    updateInstall: vi.fn(async () => undefined),
    onUpdateProgress: vi.fn(async (take: (p: Record<string, Json>) => void) => (progress.push(take), () => void progress.splice(progress.indexOf(take), 1))),
    feedbackImage: vi.fn(async () => 'SkpFRw=='),
    openUrl: vi.fn(async (_: string) => undefined),
    revealInFolder: vi.fn(async (_: string) => undefined),
    writeClipboardText: vi.fn(async (_: string) => undefined),
    newWindow: vi.fn(async () => undefined),
    prefGet: vi.fn(async (_: string): Promise<Json> => autoUpdates),
  } satisfies SupportCalls;
  const notifications = new Notifications(() => 0);
  const snapshot: ExportSnapshot = { docId: 9, pictureAnnotations: [], annotations: [], crop: null, pad: null, width: 640, height: 400 };
  const window = {
    notifications,
    showing: vi.fn(() => setUp.showing ?? false),
    showScreenshot: vi.fn(async () => setUp.shown ?? true),
    snapshot: vi.fn((): ExportSnapshot | null => snapshot),
    canCapture: () => setUp.canCapture ?? true,
    captureWindow: vi.fn(async () => SCREENSHOT as Record<string, Json>),
    language: () => 'en',
  };
  let now = 1_800_000_000_000;
  const timers: Array<{ at: number; run: () => void }> = [];
  const storage = setUp.storage ?? memoryStorage();
  const layer = new SupportLayer(calls, window, {
    now: () => now,
    redrawn: async () => undefined,
    later: (run, ms) => {
      const timer = { at: now + ms, run };
      timers.push(timer);
      return () => void timers.splice(timers.indexOf(timer), 1);
    },
    storage,
    compress: null,
    userAgent: 'Mozilla/5.0 (X11; Linux x86_64)',
  });
  // Moves the clock on, running the timers that fall due, and lets their work settle.
  const advance = async (ms: number) => {
    now += ms;
    for (const timer of timers.filter((t) => t.at <= now)) {
      timers.splice(timers.indexOf(timer), 1);
      timer.run();
    }
    await vi.waitFor(() => undefined);
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { layer, calls, window, notifications, storage, posted, progress, advance, setNow: (at: number) => void (now = at) };
}
