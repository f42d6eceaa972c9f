import type { InputProps } from "@heroui/react";

// What the kit hands a field's `errorMessage` function.
type ValidationResult = Parameters<Extract<InputProps["errorMessage"], (...args: never[]) => unknown>>[0];

/**
 * For a field's `errorMessage`: the kit's own check in Chinese. The web view would give its own
 * text, in its own language, for the checks of the browser.
 */
export function validationText({ validationDetails, validationErrors }: ValidationResult): string {
  if (validationDetails.valueMissing) return "此项为必填项,请填写或选择";
  if (validationDetails.badInput || validationDetails.typeMismatch) return "请输入有效的内容";
  // A check of the form's own gives its text (Chinese) through validationErrors.
  return validationErrors.find((text) => !/[A-Za-z]{3,}/.test(text)) ?? "输入的内容无效";
}
