// The window's support layer: the feedback draft and where it is shown (sheet, screenshot being taken,
// screenshot being marked up), the update dialog, the About card, and the background steps a window
// runs once when it starts. No view code: the views read this and call it.

import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { ImageSummary } from '../backend/records';
import { annotationRecords, padRecord } from '../documents/documentFlows';
import type { ExportSnapshot } from '../documents/exportSnapshot';
import { t } from '../i18n';
import type { Notifications } from '../notify/notifications';
import { readSetting, writeSetting } from '../storage';
import { addressLimit, browserDeflate, feedbackPage, fittedAddress, pagePayload, type Compress } from './browserAddress';
import { BUILD_STAMP } from './buildStamp';
import { attachedText, diagnosticsText, platformOf } from './diagnostics';
import { newDraft, rememberEmail, withKind, type Draft, type FeedbackKind } from './draft';
import { errorBlock, withBlock } from './errorBlock';
import { feedbackMessage, OUTCOME_TEXTS, postFeedback, type Sender } from './feedbackService';
import { storeHandoff, takeHandoff, type HandoffStorage } from './handoff';
import { logScriptErrors } from './scriptErrors';
import { AUTO_CHECK_DELAY_MS, checkDue, isUpdateInfo, LAST_CHECK_KEY, progressPercent, type UpdateInfo } from './updates';
import { tKey } from '../i18n/tKey';

export type SupportMode = 'closed' | 'sheet' | 'capturing' | 'picture';
export type SheetPhase = 'editing' | 'sending' | 'sent';

export type UpdateDialog =
  | { state: 'checking' }
  | { state: 'current'; version: string }
  | { state: 'found'; info: UpdateInfo }
  | { state: 'installing'; percent: number | null }
  | { state: 'failed'; message: string };

export type SupportCalls = Pick<
  Backend,
  | 'diagnostics' | 'takeCrashReport' | 'logPath' | 'logUiError' | 'updateSupported' | 'updateCheck' | 'updateInstall'
  | 'onUpdateProgress' | 'feedbackImage' | 'openUrl' | 'revealInFolder' | 'writeClipboardText' | 'newWindow' | 'prefGet'
  | 'version' | 'site' | 'fetchSite'
>;

// What the support layer needs of its window.
export interface SupportWindow {
  notifications: Notifications;
  // The window shows a picture or media.
  showing(): boolean;
  // Shows a screenshot in replace mode; false when it was not shown.
  showScreenshot(summary: ImageSummary): Promise<boolean>;
  // What an export would write of the shown picture, or null without one.
  snapshot(): ExportSnapshot | null;
  // The capture layer: whether it can take this window, and the picture of it (null for none).
  canCapture(): boolean;
  captureWindow(): Promise<ImageSummary | null>;
  language(): string;
}

export interface SupportTiming {
  now(): number;
  // Resolves once the window has drawn itself again: the sheet and its overlays are off the screen.
  redrawn(): Promise<void>;
  later(run: () => void, ms: number): () => void;
  storage: HandoffStorage;
  compress: Compress | null;
  userAgent: string;
}

const HANDOFF_SHOW_DELAY_MS = 300;
const SETTLE_MS = 30;

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

export function pageTiming(): SupportTiming {
  return {
    now: Date.now,
    redrawn: async () => {
      await frame();
      await frame();
      await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    },
    later: (run, ms) => {
      const handle = setTimeout(run, ms);
      return () => clearTimeout(handle);
    },
    storage: window.localStorage,
    compress: browserDeflate(),
    userAgent: navigator.userAgent,
  };
}

const messageOf = (caught: unknown) => normaliseError(caught).message;

export class SupportLayer {
  mode: SupportMode = 'closed';
  draft: Draft | null = null;
  phase: SheetPhase = 'editing';
  sheetError: string | null = null;
  // The diagnostics text as it would be attached, null while it loads.
  diagnostics: string | null = null;
  attaching = false;
  update: UpdateDialog | null = null;
  about = false;
  updatesSupported = false;
  private stopProgress: (() => void) | null = null;
  private started = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: SupportCalls, private readonly window: SupportWindow, private readonly timing: SupportTiming) {}

  // The background steps of a window: the crash report offer, a bug report handed over by another
  // window, the automatic update check and the logging of script errors. Failures stay silent.
  // The steps taken once run on the first start only, however often a view mounts the layer again.
  start(): () => void {
    if (!this.started) {
      this.started = true;
      logScriptErrors(this.calls.logUiError);
      void this.calls.updateSupported().then((supported) => {
        this.updatesSupported = supported === true;
        this.changed();
      }, () => undefined);
      void this.offerCrashReport();
      this.continueHandoff();
    }
    const stopCheck = this.timing.later(() => void this.autoCheck(), AUTO_CHECK_DELAY_MS);
    return () => {
      stopCheck();
      this.stopProgress?.();
      this.stopProgress = null;
    };
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  get canCapture(): boolean {
    return this.window.canCapture();
  }

  // --- the title bar's bug button, the menu's feedback, the notification center's error report

  reportBug(): void {
    if (this.mode === 'capturing') return;
    if (this.draft) {
      if (this.mode === 'sheet') this.closeSheet();
      else this.openSheet();
      return;
    }
    this.draft = newDraft('bug');
    void this.pictureFlow();
  }

  sendFeedback(kind: FeedbackKind): void {
    if (this.mode === 'capturing') return;
    this.draft = this.draft ? withKind(this.draft, kind) : newDraft(kind);
    this.openSheet();
  }

  reportError(text: string, detail?: string): void {
    if (this.mode === 'capturing') return;
    const draft = this.draft ? withKind(this.draft, 'bug') : newDraft('bug');
    this.draft = { ...draft, message: withBlock(draft.message, errorBlock(text, detail, (english) => t(english))) };
    this.openSheet();
  }

  // --- the sheet

  edit(change: Partial<Pick<Draft, 'kind' | 'message' | 'email' | 'attach'>>): void {
    if (!this.draft || this.phase !== 'editing') return;
    this.draft = { ...this.draft, ...change };
    if (change.attach) void this.loadDiagnostics();
    this.changed();
  }

  removeScreenshot(): void {
    if (!this.draft || this.phase !== 'editing') return;
    this.draft = { ...this.draft, screenshot: null };
    this.changed();
  }

  // Escape and the backdrop: the draft waits, unless it was sent.
  closeSheet(): void {
    if (this.phase === 'sending') return;
    if (this.phase === 'sent') this.draft = null;
    this.setMode('closed');
  }

  cancel(): void {
    if (this.phase === 'sending') return;
    this.draft = null;
    this.setMode('closed');
  }

  captureFromSheet(): void {
    if (this.draft && this.phase === 'editing') void this.pictureFlow();
  }

  async send(): Promise<void> {
    const draft = this.draft;
    if (!draft || this.phase !== 'editing' || draft.message.trim() === '') return;
    this.phase = 'sending';
    this.sheetError = null;
    this.changed();
    const diagnostics = draft.attach ? attachedText(draft.report, await this.diagnosticsNow()) : '';
    const outcome = await postFeedback(this.calls.fetchSite, feedbackMessage(draft, diagnostics, this.sender()));
    if (outcome === 'sent') {
      rememberEmail(draft.email.trim());
      this.phase = 'sent';
    } else {
      this.phase = 'editing';
      this.sheetError = OUTCOME_TEXTS[outcome];
    }
    this.changed();
  }

  async continueInBrowser(): Promise<void> {
    const draft = this.draft;
    if (!draft || this.phase !== 'editing') return;
    const sender = this.sender();
    const diagnostics = attachedText(draft.report, this.diagnostics ?? `Lorvane ${this.calls.version}`);
    try {
      const address = await fittedAddress(
        feedbackPage(this.calls.site, sender.locale), pagePayload(draft, diagnostics, sender), this.timing.compress, addressLimit(sender.platform),
      );
      await this.calls.openUrl(address);
      this.setMode('closed');
    } catch {
      this.sheetError = tKey('The feedback page could not be opened.');
      this.changed();
    }
  }

  // --- the screenshot being marked up

  backToFeedback(): void {
    if (this.mode === 'picture') this.openSheet();
  }

  async attachPicture(): Promise<void> {
    const snapshot = this.window.snapshot();
    if (this.mode !== 'picture' || !this.draft || !snapshot || this.attaching) return;
    this.attaching = true;
    this.changed();
    try {
      const screenshot = await this.calls.feedbackImage(snapshot.docId, annotationRecords(snapshot.annotations), snapshot.crop, padRecord(snapshot));
      if (this.draft) {
        this.draft = { ...this.draft, screenshot };
        this.openSheet();
      }
    } catch (caught) {
      this.window.notifications.notify('error', tKey('The picture could not be attached'), messageOf(caught));
    } finally {
      this.attaching = false;
      this.changed();
    }
  }

  // --- updates

  async checkForUpdates(found?: UpdateInfo): Promise<void> {
    if (this.update?.state === 'installing') return;
    if (found) {
      this.setUpdate({ state: 'found', info: found });
      return;
    }
    this.setUpdate({ state: 'checking' });
    try {
      const info = await this.calls.updateCheck();
      this.setUpdate(isUpdateInfo(info) ? { state: 'found', info } : { state: 'current', version: this.calls.version });
    } catch (caught) {
      this.setUpdate({ state: 'failed', message: messageOf(caught) });
    }
  }

  // The core restarts the program once the update is in: installing ends only with a failure.
  async install(): Promise<void> {
    if (this.update?.state !== 'found') return;
    this.setUpdate({ state: 'installing', percent: null });
    const stop = await this.calls.onUpdateProgress((progress) => {
      if (this.update?.state === 'installing') this.setUpdate({ state: 'installing', percent: progressPercent(progress) });
    }).catch(() => () => undefined);
    this.stopProgress = stop;
    try {
      await this.calls.updateInstall();
    } catch (caught) {
      stop();
      this.stopProgress = null;
      this.setUpdate({ state: 'failed', message: messageOf(caught) });
    }
  }

  closeUpdate(): void {
    if (this.update?.state !== 'installing') this.setUpdate(null);
  }

  // --- diagnostics, the log, About

  async copyDiagnostics(): Promise<void> {
    try {
      await this.calls.writeClipboardText(await this.diagnosticsNow());
      this.window.notifications.notify('clipboard', tKey('Diagnostics copied'));
    } catch (caught) {
      this.window.notifications.notify('error', tKey('Copy failed'), messageOf(caught));
    }
  }

  async showLog(): Promise<void> {
    try {
      await this.calls.revealInFolder(await this.calls.logPath());
    } catch (caught) {
      this.window.notifications.notify('error', tKey('The log file could not be shown'), messageOf(caught));
    }
  }

  showAbout(shown: boolean): void {
    this.about = shown;
    this.changed();
  }

  feedbackFromAbout(): void {
    this.showAbout(false);
    this.sendFeedback('praise');
  }

  // --- inside

  private openSheet(): void {
    this.phase = 'editing';
    this.sheetError = null;
    this.setMode('sheet');
    if (this.draft?.attach) void this.loadDiagnostics();
  }

  private async pictureFlow(): Promise<void> {
    if (!this.window.canCapture()) {
      this.openSheet();
      return;
    }
    this.setMode('capturing');
    await this.timing.redrawn();
    const summary = await this.window.captureWindow().catch(() => null);
    if (!summary) {
      this.openSheet();
      return;
    }
    if (this.window.showing()) {
      await this.handOver(summary);
      return;
    }
    this.setMode((await this.window.showScreenshot(summary)) ? 'picture' : 'sheet');
  }

  // A window that shows a picture keeps it: the screenshot and the draft go to a new window.
  private async handOver(summary: ImageSummary): Promise<void> {
    if (!this.draft || !storeHandoff(this.timing.storage, { summary, draft: this.draft }, this.timing.now())) {
      this.window.notifications.notify('error', tKey('The screenshot could not be opened'));
      this.openSheet();
      return;
    }
    try {
      await this.calls.newWindow();
    } catch (caught) {
      // Taken back, so that the next window to open does not pick it up.
      takeHandoff(this.timing.storage, this.timing.now());
      this.window.notifications.notify('error', tKey('Could not open a new window'), messageOf(caught));
      this.openSheet();
      return;
    }
    this.draft = null;
    this.setMode('closed');
  }

  private continueHandoff(): void {
    const handoff = takeHandoff(this.timing.storage, this.timing.now());
    if (!handoff) return;
    this.draft = handoff.draft;
    this.changed();
    this.timing.later(() => {
      void this.window.showScreenshot(handoff.summary).then(
        (shown) => (shown ? this.setMode('picture') : this.openSheet()),
        () => this.openSheet(),
      );
    }, HANDOFF_SHOW_DELAY_MS);
  }

  private async offerCrashReport(): Promise<void> {
    const report = await this.calls.takeCrashReport().catch(() => null);
    if (typeof report !== 'string' || report === '') return;
    this.window.notifications.notify('app', tKey('Lorvane had a problem last time'), tKey('Sending a report helps us fix it.'), {
      label: tKey('Send report'),
      run: () => {
        this.draft = { ...(this.draft ?? newDraft('crash')), kind: 'crash', report };
        this.openSheet();
      },
    });
  }

  private async autoCheck(): Promise<void> {
    try {
      if (!(await this.calls.updateSupported()) || (await this.calls.prefGet('updates.auto')) === false) return;
      const now = this.timing.now();
      if (!checkDue(readSetting(LAST_CHECK_KEY), now)) return;
      writeSetting(LAST_CHECK_KEY, String(now));
      const info = await this.calls.updateCheck();
      if (!isUpdateInfo(info)) return;
      this.window.notifications.notify('app', t('Lorvane {v} is available', { v: info.version }), tKey('Restart to install it.'), {
        label: tKey('Update…'), run: () => void this.checkForUpdates(info),
      });
    } catch {
      // The next window or the next day tries again.
    }
  }

  private async diagnosticsNow(): Promise<string> {
    return diagnosticsText(this.calls.diagnostics, this.calls.version, BUILD_STAMP);
  }

  private async loadDiagnostics(): Promise<void> {
    this.diagnostics = null;
    this.changed();
    this.diagnostics = await this.diagnosticsNow();
    this.changed();
  }

  private sender(): Sender {
    return { version: this.calls.version, platform: platformOf(this.timing.userAgent), locale: this.window.language() };
  }

  private setUpdate(update: UpdateDialog | null): void {
    this.update = update;
    this.changed();
  }

  private setMode(mode: SupportMode): void {
    this.mode = mode;
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
