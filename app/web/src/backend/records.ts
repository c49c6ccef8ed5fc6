// Records exchanged with the core. Their fields belong to the views that read them; the client passes
// them on as the core sends them.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonRecord = { [key: string]: Json };

export type ImageSummary = JsonRecord;
export type Annotation = JsonRecord;
export type Rect = { x: number; y: number; width: number; height: number };
export type RegionShape = string;
export type DragFile = { path: string; icon: string };
export type MediaInfo = JsonRecord & { url: string };
export type RecentFacts = { fileType?: string | null; width?: number | null; height?: number | null };

export interface EditProgress {
  fraction: number;
  stage: string;
}

export interface FsChange {
  path: string;
  kind: 'modified' | 'removed' | 'created';
}
