"""The page in headless Chromium, driven over the DevTools protocol (harness.browser); what a
screen reader finds, from Chromium's accessibility tree."""

from harness.browser import Browser
from harness.drivers.on_page import OnPage
from harness.frames import HarnessError


class Chromium(OnPage):
    name = "chromium"

    def open_browser(self):
        self.browser = Browser(scale=self.scale)
        self.browser.start()

    def navigate(self, url):
        self.browser.call("Page.navigate", url=url)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def shoot(self, rect):
        return self.browser.screenshot(rect)

    def click_at(self, x, y, times):
        for _ in range(times):
            for kind in ("mousePressed", "mouseReleased"):
                self.browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def press(self, keys):
        for key, shift in keys:
            self.browser.key({" ": "Space"}.get(key, key), shift=shift)

    def accessible(self, selectors):
        found = []
        for selector in selectors:
            element = self.browser.call("Runtime.evaluate", expression=f"document.querySelector({selector!r})")
            if "objectId" not in element["result"]:
                raise HarnessError(f"no {selector} in the page")
            nodes = self.browser.call("Accessibility.getPartialAXTree", objectId=element["result"]["objectId"],
                                      fetchRelatives=False)["nodes"]
            node = nodes[0]
            found.append((node.get("role", {}).get("value", ""), node.get("name", {}).get("value", "")))
        return found

    def quit(self):
        if getattr(self, "browser", None):
            self.browser.close()
