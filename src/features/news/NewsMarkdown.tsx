import {
  memo,
  useState,
  type AnchorHTMLAttributes,
  type ImgHTMLAttributes,
  type MouseEvent,
} from 'react';
import Markdown, { type Components, defaultUrlTransform } from 'react-markdown';
import { openExternal } from '../../shared/shell-api';
import { imageAllowed } from './imagePolicy';

// CommonMark only (no syntax extensions); raw HTML stays literal text; addresses keep only
// relative ones and the schemes http, https, irc, ircs, mailto and xmpp; a few elements are
// dropped as a guard.
const GUARDED = ['script', 'iframe', 'object', 'embed', 'form'];

export const EXTERNAL_LINK = /^(https?:\/\/|mailto:)/i;

// A link never navigates the launcher's window: web and mail addresses go to the system browser,
// anything else does nothing.
export function openNewsLink(href: string | undefined): void {
  if (href && EXTERNAL_LINK.test(href)) {
    openExternal(href).catch((e) => console.error('Failed to open link:', e));
  }
}

function NewsLink({ href, children, title }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  const onClick = (e: MouseEvent) => {
    e.preventDefault();
    openNewsLink(href);
  };
  return (
    <a href={href} title={title} target="_blank" rel="noreferrer" onClick={onClick}>
      {children}
    </a>
  );
}

// An image the window would refuse (an emptied address, a host outside the content policy) or
// that fails to load shows its alternative text instead of a broken-image box; without one, it is
// left out.
function NewsImage({ src, alt, title }: ImgHTMLAttributes<HTMLImageElement>) {
  const [failed, setFailed] = useState(false);
  if (failed || typeof src !== 'string' || !imageAllowed(src))
    return alt ? <span className="md-image-alt">{alt}</span> : null;
  return <img src={src} alt={alt} title={title} onError={() => setFailed(true)} />;
}

// The parts of a Markdown tree that the raw-HTML rule below looks at.
interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
}

// Where a block of raw HTML stands on its own; anywhere else raw HTML is inline.
const BLOCK_PARENTS = new Set(['root', 'blockquote', 'listItem']);

const lines = (text: string): MdNode[] =>
  text
    .split('\n')
    .flatMap((line, i): MdNode[] =>
      i === 0
        ? [{ type: 'text', value: line }]
        : [{ type: 'break' }, { type: 'text', value: line }],
    );

// Raw HTML as the text it is written with: a block of it becomes a paragraph of its own with its
// lines kept, so two blocks never run together on one line; inline HTML stays text in its line.
function literalHtml(parent: MdNode): void {
  if (!parent.children) return;
  parent.children = parent.children.map((child) => {
    if (child.type !== 'html') {
      literalHtml(child);
      return child;
    }
    const value = child.value ?? '';
    return BLOCK_PARENTS.has(parent.type)
      ? { type: 'paragraph', children: lines(value) }
      : { type: 'text', value };
  });
}

const rawHtmlAsText = () => literalHtml;
const REMARK_PLUGINS = [rawHtmlAsText];

// One component table for every drawing: a table made anew each time would be a new link type,
// and each redrawing of the feed would replace the links under a click on its way.
const COMPONENTS: Components = {
  a: ({ node: _node, ...props }) => <NewsLink {...props} />,
  img: ({ node: _node, ...props }) => <NewsImage {...props} />,
};

// Rendered once per body: the feed is drawn again on every status poll of the home view, and a
// long body takes a while to parse.
export const NewsMarkdown = memo(function NewsMarkdown({ body }: { body: string }) {
  return (
    <Markdown
      urlTransform={defaultUrlTransform}
      disallowedElements={GUARDED}
      unwrapDisallowed
      remarkPlugins={REMARK_PLUGINS}
      components={COMPONENTS}
    >
      {body}
    </Markdown>
  );
});
