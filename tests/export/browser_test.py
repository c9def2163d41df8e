#!/usr/bin/python3
"""The exported sample book in headless Chromium, driven through WebDriver.

The first page's cells (text and computed colours) equal the viewer's headless screen of the
same chapter, cell by cell over the whole 80 x 25 screen; a click on a link opens its
target; a note opens over its page, in the cells the viewer draws for it, and Esc closes it;
PgDn scrolls a window by its height and F1 opens the help; the keyword page lists the
chapters in the viewer's order. A screenshot of the first page is
left in the output folder for a person to look at.

usage: browser_test.py TOOL VIEWER SCREEN_DUMP SAMPLE_DIR OUTPUT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

# The VGA's default colours, by PC colour number.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
# Code page 437's glyphs for the control bytes; the others are the cp437 codec's.
LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(byte):
    if byte < 0x20:
        return LOW[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


def expected(attribute):
    return PALETTE[attribute & 15], PALETTE[(attribute >> 4) & 7]


# The cells of a screen element as the browser shows them: its .under rows, with its .text
# layer (scrolled to the top) over the window's text area. Each cell: character, colour,
# background, and whether anything opaque is drawn there.
CELLS_JS = r"""
const root = arguments[0];
const rgb = (s) => (s.match(/\d+/g) || []).slice(0, 3).map(Number);
const opaque = (s) => !s.startsWith('rgba') || !/, 0\)$/.test(s);
function rowCells(row) {
  const out = [];
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) {
        const style = getComputedStyle(child.parentElement);
        for (const ch of Array.from(child.textContent))
          out.push([ch, rgb(style.color), rgb(style.backgroundColor),
                    opaque(style.backgroundColor)]);
      } else if (child.nodeType === Node.ELEMENT_NODE) {
        walk(child);
      }
    }
  };
  walk(row);
  return out;
}
const grid = Array.from(root.querySelectorAll(':scope > .under > .r')).map(rowCells);
const text = root.querySelector(':scope > .text');
if (text) {
  if (!arguments[1]) text.scrollTop = 0;
  const top = +text.dataset.top, left = +text.dataset.left;
  const width = +text.dataset.width, height = +text.dataset.height;
  const style = getComputedStyle(text);
  const rows = Array.from(text.querySelectorAll(':scope > .r')).map(rowCells);
  const line = rows.length ? text.querySelector('.r').offsetHeight : 1;
  const first = Math.round(text.scrollTop / line);
  for (let r = 0; r < height; ++r) {
    for (let c = 0; c < width; ++c) {
      const cell = first + r < rows.length ? rows[first + r][c]
          : [' ', rgb(style.color), rgb(style.backgroundColor), true];
      grid[top - 1 + r][left - 1 + c] = cell;
    }
  }
}
return grid;
"""


def read_dump(text):
    """The dump's cells as (character byte, attribute) pairs, 25 rows of 80."""
    return [[(int(cell[:2], 16), int(cell[2:], 16)) for cell in line.split()]
            for line in text.splitlines()]


def compare(grid, screen, only_opaque=False, rows=range(25)):
    """Differences between the browser's cells and the viewer's, as text lines."""
    if len(grid) != 25 or any(len(row) != 80 for row in grid):
        return ["the page's grid is %d rows of %s cells, not 25 x 80"
                % (len(grid), sorted({len(row) for row in grid}))]
    problems = []
    for r in rows:
        for c in range(80):
            ch, fg, bg, drawn = grid[r][c]
            if only_opaque and not drawn:
                continue
            byte, attribute = screen[r][c]
            want_fg, want_bg = expected(attribute)
            want = (glyph(byte), want_fg, want_bg)
            if (ch, tuple(fg), tuple(bg)) != want:
                problems.append("%d,%d: browser %r %s on %s, viewer %r %s on %s (attribute %02X)"
                                % (r + 1, c + 1, ch, tuple(fg), tuple(bg), *want, attribute))
    return problems


class Check:
    def __init__(self):
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL:", message, file=sys.stderr)
        return condition


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def main():
    tool, viewer, dump, sample, output = sys.argv[1:6]
    check = Check()
    work = tempfile.mkdtemp(prefix="marqelot-browser-")
    try:
        book = os.path.join(work, "livre")
        site = os.path.join(work, "site")
        run([tool, "build", sample, "-o", book, "--viewer", viewer])
        run([tool, "export", book, "--html", site])
        first_screen = read_dump(run([dump, book]))
        # The first page's fifth link opens the note "Note" over it.
        note_screen = read_dump(run([dump, book, "tttte"]))
        index_names = [line[:21].rstrip() for line in run([tool, "list", book]).splitlines()]

        chromium = shutil.which("chromium") or "/usr/bin/chromium"
        driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        check.that(os.path.exists(chromium), "no chromium: scripts/install-deps test installs it")
        check.that(os.path.exists(driver_path), "no chromedriver (Debian's chromium-driver)")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--window-size=1400,900", "--force-prefers-reduced-motion",
                         "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(argument)
        # The browser keeps its files in the test's own folder, never in a home.
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"))
        service = Service(driver_path, env=env)
        driver = webdriver.Chrome(service=service, options=options)
        try:
            url = "file://" + site + "/"
            driver.get(url + "c-Introduction.html")
            main_element = driver.find_element(By.CSS_SELECTOR, "main.screen")
            grid = driver.execute_script(CELLS_JS, main_element)
            for problem in compare(grid, first_screen)[:20]:
                check.that(False, "first page: " + problem)
            driver.save_screenshot(os.path.join(output, "export-first-page.png"))

            # A click on a link opens its target: the first page's link to the contents.
            link = driver.find_element(By.CSS_SELECTOR, "main > .text a[href='c-Sommaire.html']")
            link.click()
            check.that(driver.current_url.endswith("/c-Sommaire.html"),
                       "the click on Sommaire opened " + driver.current_url)
            check.that(driver.find_element(By.TAG_NAME, "h1").get_attribute("textContent")
                       == "Sommaire", "the contents page has another heading")

            # The note opens over the page in the viewer's cells and Esc closes it.
            driver.get(url + "c-Introduction.html")
            note = driver.find_element(By.ID, "note-Note")
            check.that(not note.is_displayed(), "the note is shown before it is opened")
            driver.find_element(By.CSS_SELECTOR, "main > .text a[href='#note-Note']").click()
            check.that(note.is_displayed(), "the note's link did not open it")
            grid = driver.execute_script(CELLS_JS, note)
            drawn = sum(cell[3] for row in grid for cell in row)
            check.that(drawn > 100, "the note draws only %d cells" % drawn)
            for problem in compare(grid, note_screen, only_opaque=True)[:20]:
                check.that(False, "note: " + problem)
            driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
            check.that(not note.is_displayed(), "Esc did not close the note")
            check.that(driver.current_url.endswith("/c-Introduction.html"),
                       "after Esc the browser is at " + driver.current_url)

            # The page's keys: PgDn scrolls a long chapter's window to the lines the viewer
            # shows after its PgDn (the window's rows compared; its position line and
            # selected link are the viewer's own), and F1 opens the help.
            driver.get(url + "c-F4.html")
            body = driver.find_element(By.TAG_NAME, "body")
            body.send_keys(Keys.PAGE_DOWN)
            grid = driver.execute_script(CELLS_JS,
                                         driver.find_element(By.CSS_SELECTOR, "main.screen"), True)
            for problem in compare(grid, read_dump(run([dump, book, "4p"])),
                                   rows=range(2, 23))[:20]:
                check.that(False, "F4 after PgDn: " + problem)
            body.send_keys(Keys.F1)
            check.that(driver.current_url.endswith("/c-Aide_2FHelp.html"),
                       "F1 opened " + driver.current_url)

            # The keyword page lists every chapter in the viewer's order.
            driver.get(url + "keywords.html")
            names = [item.get_attribute("textContent")
                     for item in driver.find_elements(By.CSS_SELECTOR, "ol.keywords li a")]
            check.that(names == index_names,
                       "the keyword page lists %s, the index %s" % (names, index_names))
        finally:
            driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if check.failures:
        print("%d failures" % len(check.failures), file=sys.stderr)
        return 1
    print("the exported sample reads in Chromium as in the viewer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
