import type { ReactNode } from 'react';

// Stands in for a view that is not built yet: its name, so that routing can be seen and tested.
export function Placeholder({ name, children }: { name: string; children?: ReactNode }) {
  return (
    <div className="lv-placeholder" data-view={name}>
      <h1>{name}</h1>
      {children}
    </div>
  );
}
