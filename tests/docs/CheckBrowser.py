#!/usr/bin/env python3
"""Opens pages of the installed API reference in headless Chromium, as a user
opens them (file:// URLs), and fails on anything the user would find broken.

    CheckBrowser.py --browser CHROMIUM --html DIR [--headers INCLUDE_DIR] PAGE...

With --headers, the first PAGE (the main page) must link the page of every
header in INCLUDE_DIR (an install's include/ZorUtilities): its reference
table leaves none out. That is read from the file, browser or not.

For each PAGE (relative to DIR) the browser loads it and runs its scripts
(the navigation tree, the search box, the menus) until the network is idle.
Then it fails on
  * any resource the page asked for that did not load (image, script, style
    sheet, frame), from the browser's own network log;
  * an image element that did not decode (naturalWidth 0);
  * an exception thrown by the page's scripts;
  * a link (an a element's href, in the page as its scripts left it) to a file
    that does not exist, or to an anchor that the target page lacks.
Links to other schemes (the doxygen home page) are listed, not followed.

It speaks the DevTools protocol over --remote-debugging-pipe (file
descriptors 3 and 4, NUL-terminated JSON), so it needs nothing beyond Python.
Exit status 77 when the browser does not start: ctest reports a skip.
"""
import argparse
import html.parser
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SKIP = 77
TIMEOUT = 60.0


class Browser:
    def __init__(self, program, profile):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()

        def fds():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        args = [program, "--headless", "--disable-gpu", "--remote-debugging-pipe",
                "--no-first-run", "--no-default-browser-check", "--user-data-dir=" + profile,
                "--allow-file-access-from-files"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses root without it
        args.append("about:blank")
        # The descriptors are moved to 3 and 4 before the others are closed.
        self.process = subprocess.Popen(args, preexec_fn=fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close")
        except (OSError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer")
            ready, _, _ = select.select([self.from_child], [], [], left)
            if ready:
                chunk = os.read(self.from_child, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            reply = self.receive(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, predicate, seconds):
        """Collects events until predicate(event) holds; False on timeout."""
        deadline = time.monotonic() + seconds
        while True:
            for event in self.events:
                if predicate(event):
                    return True
            try:
                self.events.append(self.receive(deadline))
            except TimeoutError:
                return False


# What the page holds once its scripts have run: every link and image.
SURVEY = """JSON.stringify({
  links: Array.from(document.querySelectorAll('a[href]'), a => a.href),
  images: Array.from(document.images, i => ({src: i.src, ok: i.complete && i.naturalWidth > 0})),
  title: document.title
})"""


class Anchors(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.names = set()

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if key == "id" or (tag == "a" and key == "name"):
                self.names.add(value)


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = set()

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.hrefs.update(value for key, value in attrs if key == "href")


anchor_cache = {}


def anchors_of(path):
    if path not in anchor_cache:
        parser = Anchors()
        with open(path, encoding="utf-8", errors="replace") as text:
            parser.feed(text.read())
        anchor_cache[path] = parser.names
    return anchor_cache[path]


def check_page(browser, url):
    """Loads url in a fresh tab; returns (problems, summary)."""
    target = browser.send("Target.createTarget", url="about:blank")["targetId"]
    session = browser.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
    browser.events.clear()
    for domain in ("Network", "Page", "Runtime"):
        browser.send(domain + ".enable", session)
    browser.send("Page.setLifecycleEventsEnabled", session, enabled=True)
    loader = browser.send("Page.navigate", session, url=url).get("loaderId")

    # The idle network of this navigation, not of the blank page before it.
    def is_idle(event):
        return (event.get("sessionId") == session and event.get("method") == "Page.lifecycleEvent"
                and event["params"].get("name") == "networkIdle"
                and event["params"].get("loaderId") == loader)

    problems = []
    if not browser.wait_for(is_idle, TIMEOUT):
        problems.append("the page did not finish loading")
    survey = json.loads(browser.send("Runtime.evaluate", session, expression=SURVEY,
                                     returnByValue=True)["result"]["value"])
    requested = {}
    for event in browser.events:
        if event.get("sessionId") != session:
            continue
        method, params = event.get("method"), event.get("params", {})
        if method == "Network.requestWillBeSent":
            requested[params["requestId"]] = params["request"]["url"]
        elif method == "Network.loadingFailed":
            what = requested.get(params["requestId"], params["requestId"])
            problems.append(f"did not load: {what} ({params.get('type')}, {params.get('errorText')})")
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            problems.append(f"script error: {text} ({details.get('url', '')}:{details.get('lineNumber')})")
    browser.send("Target.closeTarget", targetId=target)

    for image in survey["images"]:
        if not image["ok"]:
            problems.append(f"image not shown: {image['src']}")
    files = fragments = 0
    external = set()
    for link in survey["links"]:
        parts = urllib.parse.urlsplit(link)
        if parts.scheme != "file":
            if parts.scheme in ("http", "https"):
                external.add(link)
            continue  # javascript: links of the menus
        path = urllib.request.url2pathname(parts.path)
        if not os.path.isfile(path):
            problems.append(f"broken link: {link}")
            continue
        files += 1
        if parts.fragment and path.endswith(".html"):
            fragments += 1
            if urllib.parse.unquote(parts.fragment) not in anchors_of(path):
                problems.append(f"broken anchor: {link}")
    summary = (f"'{survey['title']}': {len(requested)} resources requested, "
               f"{len(survey['images'])} images, {files} links to files that exist ({fragments} to anchors found "
               f"there), {len(external)} external links not followed {sorted(external)}")
    return problems, summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--browser", required=True)
    parser.add_argument("--html", required=True, help="the reference's directory")
    parser.add_argument("--headers", help="the installed headers the main page must link")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    if args.headers:
        first = os.path.join(args.html, args.pages[0])
        linked = Links()
        with open(first, encoding="utf-8") as text:
            linked.feed(text.read())
        headers = sorted(name for name in os.listdir(args.headers) if name.endswith(".h"))
        # doxygen's page of Name.h is Name_8h.html.
        unlinked = [name for name in headers if name.replace(".", "_8") + ".html" not in linked.hrefs]
        print(f"headers: {first} links {len(headers) - len(unlinked)} of the {len(headers)} "
              f"installed headers' pages")
        if unlinked or not headers:
            print(f"FAIL {args.pages[0]}: no link to the page of {unlinked or 'any header'}")
            return 1
    program = shutil.which(args.browser)
    if not program:
        print(f"browser: {args.browser} not found: skipped "
              "(bash scripts/ensure-packages.sh check installs chromium)")
        return SKIP
    failed = False
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(program, profile)
        try:
            try:
                version = browser.send("Browser.getVersion")["product"]
            except (RuntimeError, TimeoutError) as error:
                print(f"browser: {program} did not start ({error}): skipped")
                return SKIP
            print(f"browser: {version}")
            for page in args.pages:
                path = os.path.join(os.path.abspath(args.html), page)
                if not os.path.isfile(path):
                    print(f"FAIL {page}: no such page in {args.html}")
                    failed = True
                    continue
                problems, summary = check_page(browser, "file://" + urllib.request.pathname2url(path))
                print(f"{'FAIL' if problems else 'ok'} {page}: {summary}")
                for problem in dict.fromkeys(problems):  # each once, in order
                    print(f"  {problem}")
                failed |= bool(problems)
        finally:
            browser.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
