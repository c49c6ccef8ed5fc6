// The places the export sheet offers besides a file: the clipboard, the system's sharing services, the
// social sites and the cloud folders, in that order.

import { t } from '../i18n';
import type { SendTarget } from './exportSheet';
import { SOCIAL_SITES } from './socialSites';
import { DESKTOP_PICTURE } from './shareToService';

export interface SendTargetSource {
  shareServices(): Promise<unknown[]>;
  cloudFolders(): Promise<unknown[]>;
}

// Whether the shown document can be copied: media and animations never, other refusals carry no
// reason of their own.
export type CopyAvailability = 'available' | 'media' | 'refused';

const NEUTRAL_TINT = '#6b7280';

const CLOUD_PROVIDERS: ReadonlyMap<string, { tint: string; monogram: string }> = new Map(Object.entries({
  icloud: { tint: '#3b82f6', monogram: 'iC' },
  dropbox: { tint: '#0061ff', monogram: 'Db' },
  gdrive: { tint: '#1fa463', monogram: 'GD' },
  onedrive: { tint: '#0f6cbd', monogram: 'OD' },
  box: { tint: '#0061d5', monogram: 'Bx' },
}));

function text(record: unknown, key: string): string {
  const value = (record as Record<string, unknown> | null)?.[key];
  return typeof value === 'string' ? value : '';
}

// Only pictures the shell made are shown as icons; anything else could fetch from elsewhere.
function pictureOf(record: unknown): string | null {
  const icon = text(record, 'icon');
  return icon.startsWith('data:image/') ? icon : null;
}

const firstLetter = (name: string) => Array.from(name)[0] ?? '';

const comparable = (title: string) => title.trim().toLowerCase();

function target(fields: Pick<SendTarget, 'id' | 'group' | 'label'> & Partial<SendTarget>): SendTarget {
  return { icon: null, tint: NEUTRAL_TINT, monogram: '', hint: null, disabled: null, ...fields };
}

function copyTarget(copy: CopyAvailability): SendTarget {
  const disabled = copy === 'media' ? t('Copy is not available for animations and videos')
    : copy === 'refused' ? t('This cannot be copied') : null;
  return target({ id: 'copy', group: 'copy', label: t('Copy'), disabled });
}

function serviceTargets(services: unknown[]): SendTarget[] {
  const seen = new Set<string>();
  const targets: SendTarget[] = [];
  for (const service of services) {
    const title = text(service, 'title');
    const key = comparable(title);
    // A program named like the reserved desktop-picture choice would be taken for it.
    if (key === '' || seen.has(key) || title.trim() === DESKTOP_PICTURE) continue;
    seen.add(key);
    const label = title.trim();
    targets.push(target({ id: `system:${title}`, group: 'system', label, icon: pictureOf(service), monogram: firstLetter(label) }));
  }
  return targets;
}

function socialTargets(services: readonly SendTarget[]): SendTarget[] {
  const offered = new Set(services.map((s) => comparable(s.label)));
  return SOCIAL_SITES.filter((site) => !offered.has(comparable(site.name))).map((site) => target({
    id: `social:${site.id}`, group: 'social', label: site.name, tint: site.tint, monogram: site.monogram,
    hint: t('Copies the picture, then opens {site}: paste it into your post', { site: site.name }),
  }));
}

function cloudTargets(folders: unknown[]): SendTarget[] {
  const seen = new Set<string>();
  const targets: SendTarget[] = [];
  for (const folder of folders) {
    const path = text(folder, 'path');
    if (path === '' || seen.has(path)) continue;
    seen.add(path);
    const name = text(folder, 'name') || path;
    const provider = CLOUD_PROVIDERS.get(text(folder, 'id')) ?? { tint: NEUTRAL_TINT, monogram: firstLetter(name) };
    targets.push(target({ id: `cloud:${path}`, group: 'cloud', label: name, icon: pictureOf(folder), hint: path, ...provider }));
  }
  return targets;
}

const listOrNone = (list: Promise<unknown[]>) => list.then((l) => (Array.isArray(l) ? l : []), () => []);

// One per window: the sharing services are asked for once, the cloud folders at every sheet.
export class SendTargets {
  private services: Promise<unknown[]> | null = null;

  constructor(private readonly source: SendTargetSource) {}

  async gather(copy: CopyAvailability): Promise<SendTarget[]> {
    this.services ??= listOrNone(this.source.shareServices());
    const [services, folders] = await Promise.all([this.services, listOrNone(this.source.cloudFolders())]);
    const system = serviceTargets(services);
    return [copyTarget(copy), ...system, ...socialTargets(system), ...cloudTargets(folders)];
  }
}
