import { describe, expect, it } from 'vitest';
import { checkedAddress, readLinkInput } from './linkInput';

describe('the link editor field', () => {
  it.each([
    ['a page within the file', '1', { page: 0 }],
    ['the last page', '10', { page: 9 }],
    ['a page past the end', '12', null],
    ['page zero', '0', null],
    ['a bare host', 'example.org', { url: 'https://example.org/' }],
    ['a host with port, path and query', 'docs.example.org:8080/a/b?c=1#d', { url: 'https://docs.example.org:8080/a/b?c=1#d' }],
    ['a mail address', 'ana@example.org', { url: 'mailto:ana@example.org' }],
    ['an address with its scheme, trimmed', '  http://example.org/x  ', { url: 'http://example.org/x' }],
    ['a mail address with its scheme', 'mailto:ana@example.org', { url: 'mailto:ana@example.org' }],
    ['a script', 'javascript:alert(1)', null],
    ['a script in capitals', 'JavaScript:alert(1)', null],
    ['a local file', 'file:///etc/passwd', null],
    ['a space inside', 'example.org/a b', null],
    ['a word without a dot', 'hello', null],
    ['a one-letter top-level part', 'example.c', null],
    ['nothing but spaces', '   ', null],
  ])('%s', (_, typed, expected) => {
    expect(readLinkInput(typed, 10)).toEqual(expected);
  });

  it('takes addresses up to 2000 characters and no longer', () => {
    const head = 'https://example.org/';
    const fits = head + 'a'.repeat(2000 - head.length);
    expect(readLinkInput(fits, 1)).toEqual({ url: fits });
    expect(readLinkInput(`${fits}a`, 1)).toBeNull();
  });
});

describe('the address check', () => {
  it.each([
    ['a web address, normalised', 'HTTPS://Example.org', 'https://example.org/'],
    ['a control character', 'https://example.org/\u0007', null],
    ['a relative address', '/docs/a.html', null],
    ['a data address', 'data:text/html,<b>x</b>', null],
  ])('%s', (_, address, expected) => {
    expect(checkedAddress(address)).toBe(expected);
  });
});
