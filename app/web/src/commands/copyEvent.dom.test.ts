import { afterEach, describe, expect, it, vi } from 'vitest';
import { listenForCopy } from './copyEvent';

let stop: () => void = () => undefined;
afterEach(() => {
  stop();
  document.body.innerHTML = '';
  document.getSelection()?.removeAllRanges();
});

function setUp(html: string) {
  document.body.innerHTML = html;
  const copy = vi.fn();
  stop = listenForCopy(document, copy);
  const fire = () => {
    const event = new Event('copy', { bubbles: true, cancelable: true }) as ClipboardEvent;
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  };
  return { copy, fire };
}

describe("the page's copy event", () => {
  it('is taken for the picture when nothing else claims it', () => {
    const { copy, fire } = setUp('<button>Zoom</button>');
    document.querySelector('button')!.focus();
    expect(fire()).toBe(true);
    expect(copy).toHaveBeenCalledOnce();
  });

  it.each([
    ['a modal sheet is open', '<div role="dialog" aria-modal="true"><button>OK</button></div>'],
    ['a text field has focus', '<input type="text" id="focus">'],
    ['a text area has focus', '<textarea id="focus"></textarea>'],
    ['an editable element has focus', '<div contenteditable="true" id="focus" tabindex="0"></div>'],
    ['text of the page is selected', '<p id="text">Some words</p>'],
  ])('is left to the system while %s', (_, html) => {
    const { copy, fire } = setUp(html);
    document.getElementById('focus')?.focus();
    const text = document.getElementById('text');
    if (text) document.getSelection()!.selectAllChildren(text);
    expect(fire()).toBe(false);
    expect(copy).not.toHaveBeenCalled();
  });

  it('stops listening when asked', () => {
    const { copy, fire } = setUp('');
    stop();
    fire();
    expect(copy).not.toHaveBeenCalled();
  });
});
