import { Component, type ErrorInfo, type ReactNode } from 'react';
import { t } from './i18n';

interface Props {
  // Passes the error to the native log; must not throw.
  logError: (message: string) => Promise<unknown>;
  reload?: () => void;
  children: ReactNode;
}

// One rendering error must not blank a window that may hold unsaved work: the error goes to the log
// and the window offers a reload instead of going empty.
export class ErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    const text = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
    this.props.logError(`render error: ${text}${info.componentStack ?? ''}`).catch(() => undefined);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    const reload = this.props.reload ?? (() => window.location.reload());
    return (
      <div className="lv-crashed" role="alert">
        <p>{t('Something went wrong in this window.')}</p>
        <button type="button" onClick={reload}>
          {t('Reload')}
        </button>
      </div>
    );
  }
}
