// When the window's self-test reports: a failure as soon as the window cannot show its launch path or
// raises an error, else the run's report once the first picture is shown. One report per page.

import type { ReportedError } from '../backend/errors';
import type { ImageSummary, Json } from '../backend/records';
import { failureReport, runSelfTest, type RunContext } from './selfTestRun';

// 'off' outside the self-test; 'no initial path' when it was started without a picture.
export type SelfTestMode = 'off' | 'on' | 'no initial path';

export interface WindowFacts {
  selfTest: SelfTestMode;
  error: ReportedError | null;
  shown: ImageSummary | null;
  openMs: number | null;
}

export class SelfTest {
  private started = false;
  private sent = false;

  constructor(
    private readonly send: (report: Json) => Promise<unknown>,
    private readonly context: RunContext,
  ) {}

  // Called with the window's facts whenever they change.
  observe(facts: WindowFacts): void {
    if (this.sent || facts.selfTest === 'off') return;
    if (facts.selfTest === 'no initial path') this.report(failureReport('no initial path'));
    else if (facts.error) this.report(failureReport(`${facts.error.code}: ${facts.error.message}`));
    else if (facts.shown && !this.started) void this.run(facts.shown, facts.openMs);
  }

  private async run(summary: ImageSummary, openMs: number | null): Promise<void> {
    this.started = true;
    try {
      this.report(await runSelfTest(summary, openMs, this.context) as unknown as Json);
    } catch (caught) {
      this.report(failureReport(caught instanceof Error ? caught.message : String(caught)));
    }
  }

  private report(report: Json): void {
    if (this.sent) return;
    this.sent = true;
    // The core ends the program once it has the report; a refusal leaves nothing the page could do.
    void this.send(report).catch(() => undefined);
  }
}
