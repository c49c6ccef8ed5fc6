import { describe, expect, it, vi } from 'vitest';
import { linkAt, linkLabel, openLink } from './linkOpening';

const outer = { x: 0, y: 0, w: 200, h: 40, id: '1R', url: 'https://example.org/' };
const inner = { x: 50, y: 10, w: 20, h: 10, id: '2R', page: 4 };

describe('links under the pointer', () => {
  it('takes the smallest link holding the point, and none outside', () => {
    expect(linkAt([outer, inner], { x: 55, y: 15 })).toBe(inner);
    expect(linkAt([outer, inner], { x: 5, y: 5 })).toBe(outer);
    expect(linkAt([outer, inner], { x: 250, y: 5 })).toBeNull();
  });

  it('labels a page link by its number from 1, and shortens a long address in its middle', () => {
    expect(linkLabel(inner)).toBe('Page 5');
    const long = `https://example.org/${'a'.repeat(100)}/end-of-the-address.html`;
    const label = linkLabel({ ...outer, url: long });
    expect(label).toHaveLength(80);
    expect(label.startsWith(long.slice(0, 48))).toBe(true);
    expect(label.endsWith(`…${long.slice(-31)}`)).toBe(true);
  });
});

describe('opening a link', () => {
  const opener = () => ({ goToPage: vi.fn(), openUrl: vi.fn(async () => undefined), notify: vi.fn(), reportError: vi.fn() });

  it('goes to a page, opens a web address, and refuses a script with the address told', () => {
    const o = opener();
    openLink(inner, o);
    openLink(outer, o);
    openLink({ ...outer, url: 'javascript:alert(1)' }, o);
    expect(o.goToPage).toHaveBeenCalledWith(4);
    expect(o.openUrl.mock.calls).toEqual([['https://example.org/']]);
    expect(o.notify).toHaveBeenCalledWith('pdf', 'This link cannot be opened', 'javascript:alert(1)');
  });
});
