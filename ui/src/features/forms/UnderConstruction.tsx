import { PageTitle } from "./PageTitle";

/** A page that is not built yet. */
export function UnderConstruction() {
  return (
    <section className="flex justify-center py-8 md:py-10">
      <PageTitle className="max-w-lg text-center">施工中...</PageTitle>
    </section>
  );
}
