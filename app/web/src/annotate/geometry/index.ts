// The annotation geometry the editor, the layer and the export flows share: pure functions of
// annotations, points and rectangles.

export * from './types';
export * from './arrow';
export * from './bounds';
export * from './hit';
export * from './shapes';
export * from './selection';
export * from './drag';
export * from './snap';
export * from './editMap';
