import { expect, it } from 'vitest';
import { toolHints } from './toolHints';

it.each([
  ['select', 'roundRect', true, 'Select', 7, ['⇧ + click', 'Add to or remove from the selection']],
  ['select', 'roundRect', false, 'Select', 5, ['⌘A', 'Select all']],
  ['arrow', 'roundRect', false, 'Arrow', 2, ['⇧ + drag', 'Snap the angle: 0°, 30°, 45°, 60°, 90°…']],
  ['shape', 'line', false, 'Shape', 2, ['⇧ + drag', 'Snap the angle: 0°, 30°, 45°, 60°, 90°…']],
  ['shape', 'ellipse', false, 'Shape', 2, ['⇧ + drag', 'Snap to 1:1, 4:3, 3:2, 16:9, 2:1']],
  ['crop', 'roundRect', false, 'Crop', 3, ['↩', 'Apply the crop']],
  ['marker', 'roundRect', false, 'Step marker', 1, ['Esc', 'Back to Select']],
  ['stamp', 'roundRect', false, 'Stamp', 1, ['Esc', 'Back to Select']],
] as const)('%s (%s, selection %s) is titled %s with %i rows, among them %j', (tool, shape, selection, title, count, row) => {
  const hints = toolHints(tool, shape, selection);
  expect(hints.title).toBe(title);
  expect(hints.rows).toHaveLength(count);
  expect(hints.rows).toContainEqual(row);
});

it("ends the select tool's hints with Deselect when annotations are selected", () => {
  expect(toolHints('select', 'rect', true).rows.at(-1)).toEqual(['Esc', 'Deselect']);
  expect(toolHints('crop', 'rect', false).rows.at(-1)).toEqual(['Esc', 'Cancel']);
});
