import { Input, Textarea } from "@heroui/react";

/** A text field of the member forms: its label, its limit in characters, and whether it must be filled. */
export interface FieldShape<K extends string = string> {
  name: K;
  label: string;
  placeholder: string;
  limit: number;
  required: boolean;
  /** The field's width, as a class. */
  width: string;
  /** A text area of this least height (a class), in place of a one-line input. */
  areaHeight?: string;
}

const limitMessage = (limit: number) => `输入的内容不能大于${limit}个字.`;

/** Whether the values fill every required field and keep every limit (lengths as the web view counts them). */
export function fieldsReady<K extends string>(fields: FieldShape<K>[], values: Record<K, string>) {
  return fields.every((field) => (!field.required || values[field.name] !== "") && values[field.name].length <= field.limit);
}

interface LimitedFieldProps {
  field: FieldShape;
  value: string;
  onChange: (value: string) => void;
}

/** A clearable field whose message shows under it as soon as the value is over its limit. */
export function LimitedField({ field, value, onChange }: LimitedFieldProps) {
  const over = value.length > field.limit;
  const common = {
    name: field.name,
    label: field.label,
    labelPlacement: "outside-left" as const,
    placeholder: field.placeholder,
    isRequired: field.required,
    isClearable: true,
    value,
    onValueChange: onChange,
    onClear: () => onChange(""),
    isInvalid: over,
    errorMessage: limitMessage(field.limit),
  };
  if (field.areaHeight === undefined) return <Input {...common} classNames={{ base: "justify-start", mainWrapper: field.width, label: "shrink-0" }} />;
  // Its own height, dragged taller or shorter by its corner; it does not grow with its text.
  return (
    <Textarea
      {...common}
      disableAutosize
      classNames={{ base: "justify-start", inputWrapper: field.width, label: "shrink-0", input: `resize-y ${field.areaHeight}` }}
    />
  );
}
