import { describe, expect, it, vi } from 'vitest';
import { copyAvailability } from '../main/copyFlattened';
import { documentWindow } from './documentWindowFixture';
import { SendTargets, type CopyAvailability } from './sendTargets';
import { socialSiteOf } from './socialSites';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

function source(services: unknown[] | Error, folders: unknown[] | Error = []) {
  const answer = (value: unknown[] | Error) => (value instanceof Error ? Promise.reject(value) : Promise.resolve(value));
  return {
    shareServices: vi.fn(() => answer(services)),
    cloudFolders: vi.fn(() => answer(folders)),
  };
}

const ids = (list: { id: string }[]) => list.map((target) => target.id);
const socialIds = ['x', 'facebook', 'instagram', 'linkedin', 'reddit', 'bluesky', 'threads', 'whatsapp', 'pinterest'].map((id) => `social:${id}`);

describe('send targets', () => {
  it.each<[CopyAvailability, string | null]>([
    ['available', null],
    ['media', 'Copy is not available for animations and videos'],
    ['refused', 'This cannot be copied'],
  ])('puts Copy first, disabled for %s with its reason', async (copy, reason) => {
    const [first] = await new SendTargets(source([])).gather(copy);
    expect(first).toMatchObject({ id: 'copy', group: 'copy', label: 'Copy', disabled: reason });
  });

  it.each([
    ['a PDF page', { format: 'pdf', page: 1 }, null],
    ['an animation', { format: 'gif', path: '/p/loop.gif' }, 'Copy is not available for animations and videos'],
  ])('offers Copy for %s as the window allows it', async (_, picture, reason) => {
    const { controller, annotator } = documentWindow({ picture });
    const [first] = await new SendTargets(source([])).gather(copyAvailability(controller, annotator));
    expect(first).toMatchObject({ id: 'copy', disabled: reason });
  });

  it('lists services once per trimmed lower-case title, skips empty titles and the reserved desktop choice, and keeps only picture icons', async () => {
    const services = [
      { title: 'Mail', icon: PNG }, { title: '  mail ', icon: null }, { title: '   ', icon: null }, { title: '', icon: null }, { title: ' @desktop ', icon: null },
      { title: 'AirDrop', icon: 'https://elsewhere.example/i.png' }, { icon: PNG }, 'not a record', null,
    ];
    const targets = (await new SendTargets(source(services)).gather('available')).filter((s) => s.group === 'system');
    expect(targets).toEqual([
      { id: 'system:Mail', group: 'system', label: 'Mail', icon: PNG, tint: '#6b7280', monogram: 'M', hint: null, disabled: null },
      { id: 'system:AirDrop', group: 'system', label: 'AirDrop', icon: null, tint: '#6b7280', monogram: 'A', hint: null, disabled: null },
    ]);
  });

  it('offers every social site with its tint, monogram and hint after the services', async () => {
    const targets = await new SendTargets(source([{ title: 'Mail', icon: null }])).gather('available');
    expect(ids(targets)).toEqual(['copy', 'system:Mail', ...socialIds]);
    expect(targets.find((s) => s.id === 'social:linkedin')).toEqual({
      id: 'social:linkedin', group: 'social', label: 'LinkedIn', icon: null, tint: '#0a66c2', monogram: 'in',
      hint: 'Copies the picture, then opens LinkedIn: paste it into your post', disabled: null,
    });
  });

  it('leaves out a social site already offered as a service of that name', async () => {
    const targets = await new SendTargets(source([{ title: ' facebook ', icon: null }, { title: 'X', icon: null }])).gather('available');
    expect(ids(targets)).toEqual(['copy', 'system: facebook ', 'system:X', ...socialIds.filter((id) => id !== 'social:x' && id !== 'social:facebook')]);
    expect(targets[1]).toMatchObject({ label: 'facebook', monogram: 'f' });
  });

  it('ends with the cloud folders, one per path, with the provider tint and monogram and the path as hint', async () => {
    const folders = [
      { id: 'dropbox', name: 'Dropbox', path: '/home/u/Dropbox', icon: null },
      { id: 'dropbox', name: 'Dropbox (Work)', path: '/home/u/Dropbox', icon: null },
      { id: 'gdrive', name: 'Google Drive', path: '/home/u/GD', icon: PNG },
      { id: 'nextcloud', name: 'nextcloud', path: '/home/u/nc', icon: null },
      { id: 'box', name: 'Box', path: '', icon: null },
    ];
    const cloud = (await new SendTargets(source([], folders)).gather('available')).filter((s) => s.group === 'cloud');
    expect(cloud.map((s) => [s.id, s.label, s.tint, s.monogram, s.hint, s.icon])).toEqual([
      ['cloud:/home/u/Dropbox', 'Dropbox', '#0061ff', 'Db', '/home/u/Dropbox', null],
      ['cloud:/home/u/GD', 'Google Drive', '#1fa463', 'GD', '/home/u/GD', PNG],
      ['cloud:/home/u/nc', 'nextcloud', '#6b7280', 'n', '/home/u/nc', null],
    ]);
  });

  it.each(['constructor', '__proto__', 'toString', 'hasOwnProperty'])('treats a folder of provider %s as an unknown provider', async (id) => {
    const folders = [{ id, name: 'Shared', path: '/home/u/shared', icon: null }];
    const [cloud] = (await new SendTargets(source([], folders)).gather('available')).filter((s) => s.group === 'cloud');
    expect(cloud).toEqual({
      id: 'cloud:/home/u/shared', group: 'cloud', label: 'Shared', icon: null, tint: '#6b7280', monogram: 'S', hint: '/home/u/shared', disabled: null,
    });
  });

  it('asks for the services once per window and treats a failure as none', async () => {
    const calls = source(new Error('no services'), new Error('no folders'));
    const targets = new SendTargets(calls);
    expect(ids(await targets.gather('available'))).toEqual(['copy', ...socialIds]);
    await targets.gather('media');
    expect(calls.shareServices).toHaveBeenCalledTimes(1);
    expect(calls.cloudFolders).toHaveBeenCalledTimes(2);
  });

  it('treats an answer that is not a list as none', async () => {
    const odd = { shareServices: async () => ({ title: 'Mail' }) as never, cloudFolders: async () => 'folders' as never };
    expect(ids(await new SendTargets(odd).gather('available'))).toEqual(['copy', ...socialIds]);
  });
});

describe('social sites', () => {
  it.each([
    ['social:bluesky', 'https://bsky.app/intent/compose'],
    ['social:pinterest', 'https://www.pinterest.com/pin-creation-tool/'],
    ['system:X', undefined],
    ['social:', undefined],
  ])('finds the post page of %s', (id, url) => {
    expect(socialSiteOf(id)?.composeUrl).toBe(url);
  });
});
