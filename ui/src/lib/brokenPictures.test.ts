import { describe, expect, it } from "vitest";
import { hideBrokenPictures } from "./brokenPictures";

describe("pictures that fail to load", () => {
  it("are hidden, and shown again once a new address loads", () => {
    hideBrokenPictures();
    const picture = document.createElement("img");
    document.body.appendChild(picture);
    picture.dispatchEvent(new Event("error"));
    expect(picture.style.visibility).toBe("hidden");
    picture.dispatchEvent(new Event("load"));
    expect(picture.style.visibility).toBe("");
    picture.remove();
  });
});
