// The capture layer of a document window: screenshots, sized screenshots of another application's
// window and screen recordings, one at a time, with the sheets that lead to them (permission, sized
// window, recording setup), the global shortcuts, the screen count and the recent files. No view code.

import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { ImageSummary, JsonRecord } from '../backend/records';
import type { CaptureMode } from '../commands/registry';
import { t } from '../i18n';
import { readSetting, writeSetting } from '../storage';
import type { WindowController } from '../main/windowController';
import { docIdOf, fileNameOf } from '../main/workspace';
import { isCaptureMode, readCapabilities, readShortcuts, type Capabilities, type CaptureShortcuts } from './capabilities';
import { migrateLegacyRecents, offeredRecents, readRecentList, RECENT_LIMIT, type RecentFile } from './recentFiles';
import { recordOptions } from './recordOptions';
import { storeSizedChoice, type SizedChoice } from './sizedSize';
import { tKey } from '../i18n/tKey';

export type CaptureCalls = Pick<
  Backend,
  | 'captureCapabilities' | 'capturePermission' | 'requestCapturePermission' | 'openCaptureSettings' | 'captureScreen'
  | 'captureAppWindow' | 'captureWindowAtSize' | 'requestResizeAccess' | 'cancelCapture'
  | 'recordScreen' | 'stopRecording' | 'cancelRecording' | 'prefGet' | 'captureShortcuts' | 'screenCount'
  | 'recentList' | 'recentAdd' | 'recentClear' | 'newWindow' | 'onCaptureShortcut' | 'onRecordShortcut' | 'onRecentsChanged'
>;

export type CaptureWindow = Pick<WindowController, 'showReplacing' | 'openPath' | 'notifications' | 'workspace'>;

export const PERMISSION_ASKED_KEY = 'tavrik.capturePermissionAsked';

// What a permission refusal interrupted, to run again once access is granted.
export interface PermissionRequest {
  mode: CaptureMode;
  video: boolean;
  sized: boolean;
}

export type SizedTarget = 'capture' | 'record';

export type CaptureSheet =
  | { kind: 'permission'; request: PermissionRequest }
  | { kind: 'sized'; target: SizedTarget }
  | { kind: 'setup'; mode: CaptureMode };

// The lock: what runs, and whether its pill shows (not before the permission is known).
export interface Running {
  kind: 'capture' | 'record';
  mode: CaptureMode;
  shown: boolean;
  // A sized capture resizes another application's window: it runs to its end.
  cancellable: boolean;
}

export interface SizedWindowTarget extends SizedChoice {
  id: number;
}

const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

// Any element marked modal: the window's dialogs, sheets, palette and progress box.
const modalInPage = () => typeof document !== 'undefined' && document.querySelector('[aria-modal="true"]') !== null;

export class CaptureLayer {
  capabilities: Capabilities | null = null;
  // Null until the core has told them: the shortcuts sheet then shows the defaults.
  shortcuts: CaptureShortcuts | null = null;
  screens = 1;
  recent: readonly RecentFile[] = [];
  running: Running | null = null;
  sheet: CaptureSheet | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly calls: CaptureCalls,
    private readonly window: CaptureWindow,
    private readonly modalOpen: () => boolean = modalInPage,
  ) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The events first, then what the window offers; each answer may fail alone and leaves what was known.
  async start(): Promise<() => void> {
    const stops = await Promise.all([
      this.calls.onCaptureShortcut((mode) => this.fromShortcut('capture', mode)),
      this.calls.onRecordShortcut((mode) => this.fromShortcut('record', mode)),
      this.calls.onRecentsChanged(() => void this.loadRecents()),
    ]);
    await Promise.all([
      this.checkCapabilities(),
      this.loadShortcuts(),
      this.countScreens(),
      migrateLegacyRecents((path) => this.calls.recentAdd(path)).then(() => this.loadRecents()),
    ]);
    return () => stops.forEach((stop) => stop());
  }

  get sheetOpen(): boolean {
    return this.sheet !== null;
  }

  // Recording a screen asks which one when there are several, or when the system's own picker asks.
  get screenChoice(): boolean {
    return this.screens > 1 || this.capabilities?.videoSystemPicker === true;
  }

  get offeredRecents(): string[] {
    return offeredRecents(this.recent);
  }

  // The settings sheet hands back the shortcuts it registered, a cleared one as null.
  setShortcuts(shortcuts: Partial<Record<keyof CaptureShortcuts, string | null>>): void {
    this.shortcuts = readShortcuts({ shortcuts }) ?? {};
    this.changed();
  }

  async loadShortcuts(): Promise<void> {
    const found = readShortcuts(await this.calls.captureShortcuts().catch(() => null));
    if (found) this.setShortcuts(found);
  }

  async checkCapabilities(): Promise<Capabilities | null> {
    const found = readCapabilities(await this.calls.captureCapabilities().catch(() => null));
    if (found) {
      this.capabilities = found;
      this.changed();
    }
    return found;
  }

  async countScreens(): Promise<void> {
    const count = await this.calls.screenCount().catch(() => null);
    if (count !== null && count > 0 && count !== this.screens) {
      this.screens = count;
      this.changed();
    }
  }

  async loadRecents(): Promise<void> {
    const list = readRecentList(await this.calls.recentList(RECENT_LIMIT).catch(() => null));
    if (list) {
      this.recent = list;
      this.changed();
    }
  }

  // True once the core has emptied the list.
  async clearRecents(): Promise<boolean> {
    try {
      await this.calls.recentClear();
      return true;
    } catch (caught) {
      this.toast('error', 'Could not clear recent files', normaliseError(caught).message);
      return false;
    }
  }

  async newWindow(paths: string[] = []): Promise<void> {
    await this.calls.newWindow(paths).catch((caught: unknown) => this.toast('error', 'Could not open a new window', normaliseError(caught).message));
  }

  async capture(mode: CaptureMode): Promise<void> {
    if (!this.lock({ kind: 'capture', mode, shown: false, cancellable: true })) return;
    const request = { mode, video: false, sized: false };
    try {
      if (await this.denied()) {
        this.openPermission(request);
        return;
      }
      this.showPill();
      const summary = await this.calls.captureScreen(mode, await this.hideWindow());
      if (summary && (await this.show(summary))) this.toast('capture', 'Screenshot captured');
    } catch (caught) {
      this.failed(caught, 'Capture failed', request);
    } finally {
      this.unlock();
    }
  }

  async captureSized(): Promise<void> {
    if (this.running) return;
    if (await this.denied()) this.openPermission({ mode: 'window', video: false, sized: true });
    else this.open({ kind: 'sized', target: 'capture' });
  }

  async recordSized(): Promise<void> {
    if (this.running) return;
    if (this.noRecording()) this.open({ kind: 'setup', mode: 'window' });
    else if (await this.denied()) this.openPermission({ mode: 'window', video: true, sized: true });
    else this.open({ kind: 'sized', target: 'record' });
  }

  // The sized sheet's answer: kept for the next time, then run.
  submitSized(target: SizedTarget, choice: SizedWindowTarget): void {
    storeSizedChoice({ width: choice.width, height: choice.height, restore: choice.restore });
    this.close();
    if (target === 'capture') void this.runSizedCapture(choice);
    else void this.record('window', choice);
  }

  async record(mode: CaptureMode, size: SizedWindowTarget | null = null): Promise<void> {
    if (this.running) return;
    if (this.noRecording()) {
      this.open({ kind: 'setup', mode });
      return;
    }
    if (!this.lock({ kind: 'record', mode, shown: false, cancellable: true })) return;
    const request = { mode, video: true, sized: size !== null };
    try {
      if (await this.denied()) {
        this.openPermission(request);
        return;
      }
      this.showPill();
      const sized = size && { id: size.id, width: size.width, height: size.height, restore: size.restore };
      const path = await this.calls.recordScreen(mode, await this.hideWindow(), recordOptions(this.capabilities), sized);
      if (path) {
        await this.window.openPath(path);
        this.toast('capture', 'Screen recording saved', baseName(path));
      }
    } catch (caught) {
      this.failed(caught, 'Recording failed', request);
    } finally {
      this.unlock();
    }
  }

  // A picture of this window itself, for a bug report; not shown here. Null when none was taken.
  async captureWindow(): Promise<ImageSummary | null> {
    if (!this.lock({ kind: 'capture', mode: 'window', shown: false, cancellable: false })) return null;
    try {
      return await this.calls.captureAppWindow();
    } catch (caught) {
      this.failed(caught, 'Capture failed', { mode: 'window', video: false, sized: false });
      return null;
    } finally {
      this.unlock();
    }
  }

  cancelRunning(): void {
    if (this.running?.kind === 'capture') void this.calls.cancelCapture().catch(() => undefined);
    else if (this.running?.kind === 'record') void this.calls.cancelRecording().catch(() => undefined);
  }

  stopRecording(): void {
    void this.calls.stopRecording().catch(() => undefined);
  }

  // "Try Again": true when access is granted now and the interrupted request runs again.
  async retryPermission(): Promise<boolean> {
    const sheet = this.sheet;
    if (sheet?.kind !== 'permission') return false;
    const answer = await this.calls.capturePermission().catch(() => 'denied');
    if (answer === 'denied') return false;
    this.close();
    const { mode, video, sized } = sheet.request;
    if (sized) this.open({ kind: 'sized', target: video ? 'record' : 'capture' });
    else if (video) void this.record(mode);
    else void this.capture(mode);
    return true;
  }

  openCaptureSettings(): void {
    void this.calls.openCaptureSettings().catch((caught: unknown) =>
      this.toast('error', 'Could not open System Settings', normaliseError(caught).message));
  }

  // The setup sheet's "Start recording": the recording it was opened for.
  startRecordingFromSetup(): void {
    const sheet = this.sheet;
    if (sheet?.kind !== 'setup') return;
    this.close();
    void this.record(sheet.mode);
  }

  close(): void {
    if (this.sheet === null) return;
    this.sheet = null;
    this.changed();
  }

  // Ids the registry and the menu bar run through this layer.
  commandRuns(): Record<string, () => void> {
    return {
      'capture.region': () => void this.capture('region'),
      'capture.window': () => void this.capture('window'),
      'capture.screen': () => void this.capture('screen'),
      'capture.windowSized': () => void this.captureSized(),
      'record.region': () => void this.record('region'),
      'record.window': () => void this.record('window'),
      'record.screen': () => void this.record('screen'),
      'record.windowSized': () => void this.recordSized(),
      'file.newWindow': () => void this.newWindow(),
    };
  }

  private fromShortcut(kind: 'capture' | 'record', mode: unknown): void {
    if (!isCaptureMode(mode) || this.sheetOpen || this.modalOpen()) return;
    if (kind === 'capture') void this.capture(mode);
    else void this.record(mode);
  }

  private async runSizedCapture(choice: SizedWindowTarget): Promise<void> {
    if (!this.lock({ kind: 'capture', mode: 'window', shown: true, cancellable: false })) return;
    const { id, width, height, restore } = choice;
    try {
      const answer = (await this.calls.captureWindowAtSize(id, width, height, restore, await this.hideWindow())) as JsonRecord | null;
      const summary = (answer?.summary ?? null) as ImageSummary | null;
      if (!summary || !(await this.show(summary))) return;
      if (answer?.exact === true) this.toast('capture', 'Screenshot captured', t('{width} × {height}', { width, height }));
      else {
        this.toast('capture', 'The window kept another size', t('The app did not accept {w} × {h}: the picture is {aw} × {ah}.', {
          w: width, h: height, aw: Number(summary.width), ah: Number(summary.height),
        }));
      }
    } catch (caught) {
      this.failed(caught, 'Capture failed', { mode: 'window', video: false, sized: true });
    } finally {
      this.unlock();
    }
  }

  private noRecording(): boolean {
    return this.capabilities !== null && this.capabilities.videoModes.length === 0;
  }

  // A failed check lets the capture try: the core refuses it then if access is really missing.
  private async denied(): Promise<boolean> {
    return (await this.calls.capturePermission().catch(() => null)) === 'denied';
  }

  private async hideWindow(): Promise<boolean> {
    const stored = await this.calls.prefGet('capture.hideWindow').catch(() => null);
    return typeof stored === 'boolean' ? stored : true;
  }

  private async show(summary: ImageSummary): Promise<boolean> {
    const docId = docIdOf(summary);
    if (docId === null) return false;
    const { workspace } = this.window;
    return this.window.showReplacing(summary, workspace.newOrigin('capture', docId, fileNameOf(summary)));
  }

  // The system asks the user itself only once ever; after that the sheet's steps are the way.
  private openPermission(request: PermissionRequest): void {
    this.open({ kind: 'permission', request });
    if (readSetting(PERMISSION_ASKED_KEY) === '1') return;
    writeSetting(PERMISSION_ASKED_KEY, '1');
    void this.calls.requestCapturePermission().catch(() => undefined);
  }

  private failed(caught: unknown, title: string, request: PermissionRequest): void {
    const { code, message } = normaliseError(caught);
    if (code === 'cancelled') return;
    if (code === 'permission_denied') this.openPermission(request);
    else if (code === 'resize_denied') this.resizeAccessToast();
    else this.toast('error', title, message);
  }

  private resizeAccessToast(): void {
    this.window.notifications.notify('error', tKey('Allow window resizing'),
      tKey('Allow Lorvane in System Settings ▸ Privacy & Security ▸ Accessibility, then try again.'), {
        label: tKey('Open System Settings'),
        run: () => void this.calls.requestResizeAccess().catch((caught: unknown) =>
          this.toast('error', 'Could not open System Settings', normaliseError(caught).message)),
      });
  }

  private toast(category: string, text: string, detail?: string): void {
    this.window.notifications.notify(category, text, detail);
  }

  private open(sheet: CaptureSheet): void {
    this.sheet = sheet;
    this.changed();
  }

  private lock(running: Running): boolean {
    if (this.running) return false;
    this.running = running;
    this.changed();
    return true;
  }

  private showPill(): void {
    if (this.running) this.running = { ...this.running, shown: true };
    this.changed();
  }

  private unlock(): void {
    this.running = null;
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
