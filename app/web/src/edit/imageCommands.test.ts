import { expect, it } from 'vitest';
import { disabledReason, IMAGE_COMMANDS, type EditFacts } from './imageCommands';

const LIMIT = 268_435_456;
const ready: EditFacts = { picture: { width: 1000, height: 800 }, moving: null, running: false, capabilities: { removeBackground: ['flat'], maxPixels: LIMIT } };

it.each<[string, string, Partial<EditFacts>, string | null]>([
  // command, what differs from a still picture on a capable machine, the reason
  ['upscale4', 'a 10000×8000 picture', { picture: { width: 10000, height: 8000 } }, 'The result would exceed the 268 MP limit'],
  ['upscale2', 'a 10000×8000 picture', { picture: { width: 10000, height: 8000 } }, 'The result would exceed the 268 MP limit'],
  ['upscale2', 'a 8192×8192 picture', { picture: { width: 8192, height: 8192 } }, null],
  ['upscale2', 'capabilities not known', { capabilities: null }, 'Checking what this machine can do…'],
  ['removeBackground', 'capabilities not known', { capabilities: null }, 'Checking what this machine can do…'],
  ['removeBackground', 'no method', { capabilities: { removeBackground: [], maxPixels: LIMIT } }, 'Background removal is not available on this machine'],
  ['rotateLeft', 'an edit running', { running: true }, 'Another edit is running'],
  ['extend', 'no picture', { picture: null }, 'Open an image first'],
  ['extend', 'a video', { moving: 'video', running: true }, 'Not available for videos'],
  ['adjust', 'an animation', { moving: 'animation' }, 'Not available for animations and videos'],
  ['flipVertical', 'an animation', { moving: 'animation' }, null],
  ['resize', 'a video', { moving: 'video' }, null],
  ['rotateRight', 'a video with an edit running', { moving: 'video', running: true }, 'Another edit is running'],
])('%s with %s reads %j', (id, _, facts, reason) => {
  expect(disabledReason(id, { ...ready, ...facts })).toBe(reason);
});

it('offers every image command on a still picture of a capable machine', () => {
  expect(IMAGE_COMMANDS.map((c) => c.id).filter((id) => disabledReason(id, ready) !== null)).toEqual([]);
});
