/**
 * The kit's classes of a member dialog's field, its input `inputWidth` wide: the field is as wide
 * as its label and input (the kit makes it full width), so that the dialog's column centres it.
 */
export const fieldClasses = (inputWidth: string, inputWrapper?: string) => ({
  base: "w-auto",
  label: "shrink-0",
  mainWrapper: inputWidth,
  ...(inputWrapper ? { inputWrapper } : {}),
});
