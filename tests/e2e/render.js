// Renders what the caller received, as a BBS terminal shows it: reads the
// byte stream (UTF-8) on standard input and prints 23 rows of 80 cells,
// one line a row, each cell as "glyph<TAB>fg<TAB>bg" joined by <US>. The
// caller's screen is given the door's 23-row window, so that both scroll
// at the same line; with --rows N it has N rows, as a real terminal of
// that height.
//
// BBS terminals follow DOS conventions where xterm does not: ESC [ 2 J and
// form feed clear the screen and home the cursor. With --xterm the bytes
// are rendered as xterm takes them, for a caller the door adapts them for.
// With --nowrap the terminal does not wrap at the last column (minicom's
// default): a character there overwrites the one before.
const { Terminal } = require('@xterm/headless');

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (d) => { input += d; });
process.stdin.on('end', () => {
  const xterm = process.argv.includes('--xterm');
  const dos = xterm ? input : input.replace(/\x1b\[2J/g, '\x1b[2J\x1b[H').replace(/\f/g, '\x1b[2J\x1b[H');
  const modes = process.argv.includes('--nowrap') ? '\x1b[?7l' : '';
  const at = process.argv.indexOf('--rows');
  const rows = at > 0 ? Number(process.argv[at + 1]) : 23;
  const term = new Terminal({ cols: 80, rows, allowProposedApi: true, scrollback: 0 });
  term.write(modes + dos, () => {
    const buf = term.buffer.active;
    const cell = buf.getNullCell();
    const out = [];
    for (let y = 0; y < rows; y++) {
      const line = buf.getLine(buf.viewportY + y);
      const cells = [];
      for (let x = 0; x < 80; x++) {
        line.getCell(x, cell);
        let fg = cell.isFgDefault() ? 7 : cell.getFgColor();
        const bg = cell.isBgDefault() ? 0 : cell.getBgColor();
        if (cell.isBold() && fg < 8) fg += 8;
        cells.push([cell.getChars() || ' ', fg, bg].join('\t'));
      }
      out.push(cells.join('\x1f'));
    }
    out.push(`cursor\t${buf.cursorY + 1}\t${buf.cursorX + 1}`);
    process.stdout.write(out.join('\n') + '\n');
  });
});
